/*
 * Turns values and scene objects into the text scripts see, and such text back into values and
 * object state. valueText and parseValue each visit the ValueRef with one overload per type it can
 * point at, so a new type there needs a writer and a reader here. objectState and setObjectState
 * do the same for objects, choosing the fields by the object's kind. setObjectState first splits
 * its text into words, then parses each word by its key and applies it before looking at the next.
 */
#include "value_text.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <type_traits>

#include "platform/float_text.h"
#include "platform/localized_text.h"
#include "platform/number_format.h"

namespace headless {

namespace {
// The argument keeps its own type, because the shortest text depends on it: a float 0.1 is "0.1",
// but the same float widened to double would need 0.10000000149011612.
template <class F>
std::string shortestFloat(F value) {
    return platform::shortestText(value);
}

// Nothing comes back unless the whole text is one number that fits N. Floats go through the
// platform's parsers, integers through from_chars, which takes no leading blank or plus sign.
template <class N>
std::optional<N> parseNumber(std::string_view text) {
    if constexpr (std::is_same_v<N, float>) {
        return platform::parseFloat(text);
    } else if constexpr (std::is_same_v<N, double>) {
        return platform::parseDouble(text);
    } else {
        N value{};
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // Two ways to fail: ec is set for "" or for 2147483648 as a 32-bit number, while "12x"
        // parses as 12 but stops at the x, short of the end.
        if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
        return value;
    }
}

// Exact and case-sensitive, so "True", "1" and "yes" are refused.
std::optional<bool> parseBool(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

std::optional<float> parseFloat(std::string_view text) { return parseNumber<float>(text); }
}  // namespace

std::string jsonString(std::string_view text) {
    // Written on one line, with letters beyond ASCII kept as they are. Bytes that are not valid
    // UTF-8 become the replacement character; the default handler would throw on them.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string valueText(const platform::ValueRef& ref) {
    struct Writer {
        std::string operator()(bool* v) const { return *v ? "true" : "false"; }
        std::string operator()(std::int32_t* v) const { return std::to_string(*v); }
        std::string operator()(std::int64_t* v) const { return std::to_string(*v); }
        std::string operator()(float* v) const { return shortestFloat(*v); }
        std::string operator()(double* v) const { return shortestFloat(*v); }
        // A missing text is the bare word null; a text that reads "null" comes out in quotes, so
        // parseValue can tell the two apart.
        std::string operator()(platform::Text* v) const { return *v ? jsonString(**v) : "null"; }
    };
    return std::visit(Writer{}, ref);
}

// The target is assigned after its text has parsed, so on a problem the old value stays.
std::optional<std::string> parseValue(const platform::ValueRef& ref, std::string_view text) {
    struct Reader {
        std::string_view text;
        std::optional<std::string> operator()(bool* v) const {
            auto parsed = parseBool(text);
            if (!parsed) return "expected true or false";
            *v = *parsed;
            return std::nullopt;
        }
        std::optional<std::string> operator()(std::int32_t* v) const {
            auto parsed = parseNumber<std::int32_t>(text);
            if (!parsed) return "expected a 32-bit whole number";
            *v = *parsed;
            return std::nullopt;
        }
        std::optional<std::string> operator()(std::int64_t* v) const {
            auto parsed = parseNumber<std::int64_t>(text);
            if (!parsed) return "expected a 64-bit whole number";
            *v = *parsed;
            return std::nullopt;
        }
        std::optional<std::string> operator()(float* v) const {
            auto parsed = parseNumber<float>(text);
            if (!parsed) return "expected a number";
            *v = *parsed;
            return std::nullopt;
        }
        std::optional<std::string> operator()(double* v) const {
            auto parsed = parseNumber<double>(text);
            if (!parsed) return "expected a number";
            *v = *parsed;
            return std::nullopt;
        }
        std::optional<std::string> operator()(platform::Text* v) const {
            // Taken before the JSON parser, which would accept null as valid JSON that is not a
            // string and so lead to the refusal below.
            if (text == "null") {
                v->reset();
                return std::nullopt;
            }
            // With exceptions off, text that is not JSON gives a discarded value to test for.
            auto doc = nlohmann::json::parse(text, nullptr, false);
            if (doc.is_discarded() || !doc.is_string()) return "expected a JSON string or null";
            *v = doc.get<std::string>();
            return std::nullopt;
        }
    };
    return std::visit(Reader{text}, ref);
}

std::string objectState(const platform::SceneObject& object) {
    using platform::ObjectKind;
    std::string out = std::string("shown=") + (object.shown() ? "true" : "false") + " active=" + (object.active() ? "true" : "false");
    // The casts below rest on kind() naming the object's real class. A panel has nothing beyond
    // the common fields.
    switch (object.kind()) {
        case ObjectKind::button:
            out += std::string(" pressable=") + (static_cast<const platform::Button&>(object).pressable() ? "true" : "false");
            break;
        case ObjectKind::slider: {
            const auto& slider = static_cast<const platform::Slider&>(object);
            out += " value=" + shortestFloat(slider.value()) + " max=" + shortestFloat(slider.maximum());
            break;
        }
        case ObjectKind::label: out += " text=" + jsonString(static_cast<const platform::Label&>(object).text()); break;
        case ObjectKind::input: out += " text=" + jsonString(static_cast<const platform::InputField&>(object).text()); break;
        case ObjectKind::panel: break;
    }
    if (!object.caption.empty()) out += " caption=" + jsonString(object.caption);
    // The look beside the state: a row its balance cannot pay, the mark of the language in force.
    if (object.price && object.price->missing() > 0) out += " short=" + std::to_string(object.price->missing());
    if (object.mark && object.mark->on()) out += " marked=true";
    return out;
}

namespace {
// Splits "a=1 b=\"x y\"" into key and value words; JSON strings may hold blanks.
std::optional<std::vector<std::pair<std::string, std::string>>> splitAssignments(std::string_view text) {
    // For a=1 b="x y" this gives ("a", "1") and ("b", "\"x y\""). Quoted values keep their quotes,
    // since they are parsed as JSON later.
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        // The key is everything up to the next equals sign, so a stray word before it becomes part
        // of the key. Text left over with no equals sign fails the whole split.
        const auto eq = text.find('=', i);
        if (eq == std::string_view::npos) return std::nullopt;
        std::string key(text.substr(i, eq - i));
        std::size_t end = eq + 1;
        // A value that opens with a quote runs to the closing quote, blanks included. Other
        // values, the array of localized among them, end at the first blank.
        if (end < text.size() && text[end] == '"') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // value.
            for (++end; end < text.size() && text[end] != '"'; ++end)
                if (text[end] == '\\') ++end;
            ++end;
        } else {
            while (end < text.size() && text[end] != ' ') ++end;
        }
        // When the closing quote is missing, end has moved past the text, and min cuts it back. In
        // a=1 b="x y" the second value has eq at 5 and end at 11, so it takes 11 - 5 - 1 = 5
        // characters, quotes included.
        out.emplace_back(std::move(key), std::string(text.substr(eq + 1, std::min(end, text.size()) - eq - 1)));
        i = end;
    }
    return out;
}

// Reads ["key", arg, ...] and looks the key up with its arguments. Text that is not JSON gives a
// discarded value, which is no array and so fails the first test.
std::optional<std::string> localizedFromJson(std::string_view text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array() || json.empty() || !json[0].is_string()) return std::nullopt;
    platform::TextArgs args;
    for (std::size_t i = 1; i < json.size(); ++i) {
        const auto& arg = json[i];
        // Whole numbers are tested first because is_number holds for them too: 3 goes in as an
        // integer and 3.5 as a double. True, false, null and nested values are refused.
        if (arg.is_number_integer()) args.emplace_back(arg.get<std::int64_t>());
        else if (arg.is_number()) args.emplace_back(arg.get<double>());
        else if (arg.is_string()) args.emplace_back(arg.get<std::string>());
        else return std::nullopt;
    }
    return platform::localizedText(json[0].get<std::string>(), args);
}
}  // namespace

std::optional<std::string> setObjectState(platform::SceneObject& object, std::string_view assignments) {
    using platform::ObjectKind;
    // Splitting comes before any change, so text that does not split leaves the object as it was.
    // After that the pairs apply from left to right, and those ahead of a failing one stay
    // applied.
    auto pairs = splitAssignments(assignments);
    if (!pairs || pairs->empty()) return "expected key=value pairs such as shown=false";
    for (const auto& [key, value] : *pairs) {
        // What print writes reads back: active follows from the parents and the
        // caption from the language, so both are taken as they are.
        if (key == "active" || key == "caption") continue;
        if (key == "shown") {
            auto v = parseBool(value);
            if (!v) return "shown takes true or false";
            object.setShown(*v);
        } else if (key == "pressable" && object.kind() == ObjectKind::button) {
            auto v = parseBool(value);
            if (!v) return "pressable takes true or false";
            static_cast<platform::Button&>(object).setPressable(*v);
        } else if ((key == "value" || key == "max") && object.kind() == ObjectKind::slider) {
            auto v = parseFloat(value);
            if (!v) return key + " takes a number";
            auto& slider = static_cast<platform::Slider&>(object);
            // Value and maximum are separate calls made in the order written, so max=10 value=8
            // sets the maximum first.
            key == "value" ? slider.setValue(*v) : slider.setMaximum(*v);
        } else if (key == "text" && (object.kind() == ObjectKind::label || object.kind() == ObjectKind::input)) {
            platform::Text text;
            // null parses without a problem but leaves text empty, so it needs its own test; an
            // object's text cannot be set to missing.
            if (auto problem = parseValue(platform::ValueRef(&text), value); problem || !text) return "text takes a JSON string";
            // A label is simply given its text, while an input field takes it through type.
            if (object.kind() == ObjectKind::label) static_cast<platform::Label&>(object).setText(*text);
            else static_cast<platform::InputField&>(object).type(*text);
        } else if ((key == "money" || key == "number" || key == "date") && object.kind() == ObjectKind::label) {
            // A value as the screens write it, in the language in force: money=1234567, date=SECONDS.
            auto v = parseNumber<std::int64_t>(value);
            if (!v) return key + " takes a whole number";
            const auto& format = platform::currentNumberFormat();
            static_cast<platform::Label&>(object).setText(key == "money"    ? format.money(*v)
                                                          : key == "number" ? format.integer(*v)
                                                                            : format.date(*v));
        } else if (key == "localized" && object.kind() == ObjectKind::label) {
            // A text of the language tables with its arguments: localized=["key",1798135500,"18:05"].
            auto text = localizedFromJson(value);
            if (!text) return "localized takes a JSON array: a text key, then its arguments";
            static_cast<platform::Label&>(object).setText(*text);
        } else {
            // Reached for an unknown key and also for a known one on the wrong kind of object,
            // such as pressable on a slider, because the tests above join key and kind.
            return "a " + std::string(platform::kindName(object.kind())) + " has no state \"" + key + "\"";
        }
    }
    return std::nullopt;
}

}  // namespace headless
