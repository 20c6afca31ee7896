/*
 * Turns the theme's JSON into finished Style values that drawing can look up without parsing.
 * loadFile reads the text and hands it to loadJson, which fills the tokens and font sizes first,
 * then one style per object kind, then each named style laid over each kind. parseStyle and colour
 * read those earlier tables, so the order of the sections in loadJson matters. Problems travel
 * back as text with the key's path in front, and an empty optional means success. After loading,
 * resolve only searches the finished maps.
 */
#include "theme.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/json_text.h"

namespace desktop {

using nlohmann::json;

// Digits are gathered in the order they are written and the bytes are then reversed for drawing.
// "#1B2130" gives 0x1B2130, then 0x1B2130FF with the opaque alpha added, and comes back as
// 0xFF30211B.
std::optional<Colour> parseHexColour(const std::string& text) {
    // The length is settled first, so text[0] exists and at most eight digits follow, which
    // exactly fill the 32 bits of value.
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // Without alpha digits the colour is opaque. The shift also puts red in the top byte, so both
    // lengths are taken apart the same way below.
    if (text.size() == 7) value = value << 8 | 0xFF;
    const std::uint32_t r = value >> 24 & 0xFF, g = value >> 16 & 0xFF, b = value >> 8 & 0xFF, a = value & 0xFF;
    return a << 24 | b << 16 | g << 8 | r;
}

// Scales the alpha the colour already has instead of replacing it: 0xFF at 0.4 becomes 102 (0x66),
// and a colour with alpha 0 stays invisible.
Colour withOpacity(Colour colour, float opacity) {
    // The clamp keeps the result within 0 to 255, so it still fits the top byte after the shift
    // below.
    const float alpha = static_cast<float>(colour >> 24) * std::clamp(opacity, 0.0f, 1.0f);
    return (colour & 0x00FFFFFF) | static_cast<Colour>(std::lround(alpha)) << 24;
}

// "none" is tested before the tokens, so a token of that name cannot change its meaning. A token
// is tested before the hex form, and text that is neither gives nothing, which the callers turn
// into a message with the key's name.
std::optional<Colour> Theme::colour(const json& value) const {
    if (!value.is_string()) return std::nullopt;
    const auto text = value.get<std::string>();
    if (text == "none") return Colour{0};
    if (auto token = tokens_.find(text); token != tokens_.end()) return token->second;
    return parseHexColour(text);
}

namespace {
// Both axes share these words and the Align enum. The key being parsed, align or valign, decides
// which field gets the result.
std::optional<Align> alignFrom(const std::string& text) {
    if (text == "left" || text == "top") return Align::start;
    if (text == "center") return Align::center;
    if (text == "right" || text == "bottom") return Align::end;
    return std::nullopt;
}

std::optional<PicturePlace> placeFrom(const std::string& text) {
    if (text == "left") return PicturePlace::left;
    if (text == "top") return PicturePlace::top;
    if (text == "fill") return PicturePlace::fill;
    if (text == "none") return PicturePlace::none;
    return std::nullopt;
}

// loadJson builds styles for exactly these kinds. One left out here would get no entry in kinds_
// or resolved_, and resolve would answer with its plain fallback Style.
const platform::ObjectKind kAllKinds[] = {platform::ObjectKind::panel, platform::ObjectKind::button,
                                          platform::ObjectKind::slider, platform::ObjectKind::label,
                                          platform::ObjectKind::input};
}  // namespace

// Changes only the fields whose keys are present and leaves the rest of style as the caller filled
// it, which is what lets a named style lie over a kind's style. It stops at the first problem,
// when style may already hold some of the keys. The where text becomes the front of the message,
// as in "styles.NAME.fill: ...".
std::optional<std::string> Theme::parseStyle(const json& keys, Style& style, const std::string& where) const {
    if (!keys.is_object()) return where + ": expected an object of style keys";
    for (const auto& entry : keys.items()) {
        // Named, not a structured binding: the lambdas below capture them.
        const std::string& key = entry.key();
        const json& value = entry.value();
        const std::string at = where + "." + key;
        // The three setters check the value before they touch the target, and return the problem
        // or nothing, so each key below needs one line.
        auto setColour = [&](Colour& target) -> std::optional<std::string> {
            auto c = colour(value);
            if (!c) return at + ": expected a colour token, \"#rrggbb\", \"#rrggbbaa\" or \"none\"";
            target = *c;
            return std::nullopt;
        };
        auto setNumber = [&](float& target) -> std::optional<std::string> {
            if (!value.is_number() || value.get<double>() < 0) return at + ": expected a number of 0 or more";
            target = value.get<float>();
            return std::nullopt;
        };
        auto setBool = [&](bool& target) -> std::optional<std::string> {
            if (!value.is_boolean()) return at + ": expected true or false";
            target = value.get<bool>();
            return std::nullopt;
        };
        std::optional<std::string> problem;
        if (key == "fill") problem = setColour(style.fill);
        else if (key == "border") problem = setColour(style.border);
        else if (key == "text") problem = setColour(style.text);
        else if (key == "track") problem = setColour(style.track);
        else if (key == "barFill") problem = setColour(style.barFill);
        else if (key == "knob") problem = setColour(style.knob);
        else if (key == "pressedFill") problem = setColour(style.pressedFill);
        else if (key == "marked") problem = setColour(style.marked);
        else if (key == "lowFill") problem = setColour(style.lowFill);
        else if (key == "shortOpacity") problem = setNumber(style.shortOpacity);
        else if (key == "lowBelow") problem = setNumber(style.lowBelow);
        else if (key == "pulse") problem = setBool(style.pulse);
        else if (key == "short") {
            // Only the name is kept here, as the style it names may not be parsed yet. loadJson
            // checks it once every style is in place.
            if (!value.is_string()) problem = at + ": expected a style name";
            else style.shortStyle = value.get<std::string>();
        }
        else if (key == "borderWidth") problem = setNumber(style.borderWidth);
        else if (key == "radius") problem = setNumber(style.radius);
        else if (key == "padding") problem = setNumber(style.padding);
        else if (key == "disabledOpacity") problem = setNumber(style.disabledOpacity);
        else if (key == "bold") problem = setBool(style.font.bold);
        else if (key == "wrap") problem = setBool(style.wrap);
        else if (key == "bar") problem = setBool(style.bar);
        else if (key == "lock") problem = setBool(style.lock);
        else if (key == "font") {
            // A number must be a JSON integer, so 20.5 is refused. A string is looked up in
            // fontSizes_, which must be filled by now; any other value, or an unknown name, ends
            // at the same message.
            if (value.is_number_integer() && value.get<int>() > 0 && value.get<int>() <= 200) style.font.size = value.get<int>();
            else if (auto size = value.is_string() ? fontSizes_.find(value.get<std::string>()) : fontSizes_.end();
                     size != fontSizes_.end())
                style.font.size = size->second;
            else problem = at + ": expected a size from fontSizes or a whole number of 1 to 200";
        } else if (key == "align" || key == "valign") {
            // A value that is not a string counts as an unknown word, so one message covers both
            // cases.
            auto align = value.is_string() ? alignFrom(value.get<std::string>()) : std::nullopt;
            if (!align) problem = at + ": expected left, center or right (top, center or bottom)";
            else (key == "align" ? style.align : style.valign) = *align;
        } else if (key == "picture") {
            auto place = value.is_string() ? placeFrom(value.get<std::string>()) : std::nullopt;
            if (!place) problem = at + ": expected left, top, fill or none";
            else style.picture = *place;
        } else {
            // An unknown key fails the load, so a misspelt one is reported instead of having no
            // effect.
            problem = at + ": unknown style key";
        }
        if (problem) return problem;
    }
    return std::nullopt;
}

std::optional<std::string> Theme::loadFile(const std::filesystem::path& file) {
    // Read and parsed as every other data file, with the same guards against bad files.
    std::string text;
    if (platform::FileResult read = platform::readRegularFile(file, text); !read.ok())
        return "cannot read the theme: " + read.error;  // the error names the file
    std::string problem;
    const std::optional<json> theme = platform::parseJsonText(text, problem);
    if (!theme) return file.string() + ": " + problem;
    // loadJson knows only keys, so the file's name is put in front here.
    if (auto wrong = loadJson(*theme)) return file.string() + ": " + *wrong;
    return std::nullopt;
}

// Checks and stores one section after another and returns at the first problem. A failure after
// the tables are cleared leaves the theme partly filled, so a caller should not draw with it.
std::optional<std::string> Theme::loadJson(const json& theme) {
    if (!theme.is_object()) return "expected an object";
    // Top-level names are checked before anything is cleared, so an unknown one leaves the earlier
    // contents as they were.
    for (const auto& [key, value] : theme.items()) {
        if (key != "tokens" && key != "fontSizes" && key != "background" && key != "letterbox" && key != "modalDim" && key != "lockPicture" &&
            key != "lockSize" && key != "toasts" && key != "kinds" && key != "styles")
            return key + ": unknown theme key";
    }
    // A second load starts with empty tables, so names from the first do not linger. References
    // handed out by resolve point into kinds_ and resolved_ and end here.
    tokens_.clear();
    fontSizes_.clear();
    kinds_.clear();
    resolved_.clear();
    fonts_.clear();
    if (auto tokens = theme.find("tokens"); tokens != theme.end()) {
        if (!tokens->is_object()) return "tokens: expected an object of colours";
        for (const auto& [name, value] : tokens->items()) {
            // Tokens take hex colours only, not "none" or another token, so the order in which
            // they are read does not matter.
            auto c = value.is_string() ? parseHexColour(value.get<std::string>()) : std::nullopt;
            if (!c) return "tokens." + name + ": expected \"#rrggbb\" or \"#rrggbbaa\"";
            tokens_[name] = *c;
        }
    }
    if (auto sizes = theme.find("fontSizes"); sizes != theme.end()) {
        if (!sizes->is_object()) return "fontSizes: expected an object of sizes";
        for (const auto& [name, value] : sizes->items()) {
            if (!value.is_number_integer() || value.get<int>() <= 0 || value.get<int>() > 200)
                return "fontSizes." + name + ": expected a whole number of 1 to 200";
            fontSizes_[name] = value.get<int>();
        }
    }
    // These may use tokens, which are filled above. A key that is absent leaves its member with
    // the value it had.
    for (auto [key, target] : {std::pair{"background", &background_}, std::pair{"letterbox", &letterbox_},
                               std::pair{"modalDim", &modalDim_}}) {
        if (auto value = theme.find(key); value != theme.end()) {
            auto c = colour(*value);
            if (!c) return std::string(key) + ": expected a colour";
            *target = *c;
        }
    }
    if (auto lock = theme.find("lockPicture"); lock != theme.end()) {
        if (!lock->is_string()) return "lockPicture: expected a picture name";
        lockPicture_ = lock->get<std::string>();
    }
    if (auto size = theme.find("lockSize"); size != theme.end()) {
        // Zero is refused here, while the style numbers and the toast measures accept it.
        if (!size->is_number() || size->get<double>() <= 0) return "lockSize: expected a positive number";
        lockSize_ = size->get<float>();
    }
    // Starts again from the defaults, so a "toasts" object that gives only "gap" keeps the width
    // of 508 and the other measures.
    toastArea_ = {};
    if (auto area = theme.find("toasts"); area != theme.end()) {
        if (!area->is_object()) return "toasts: expected {\"x\", \"bottom\", \"width\", \"height\", \"gap\"}";
        for (const auto& [key, value] : area->items()) {
            float* target = key == "x" ? &toastArea_.x : key == "bottom" ? &toastArea_.bottom : key == "width" ? &toastArea_.width
                          : key == "height" ? &toastArea_.height : key == "gap" ? &toastArea_.gap : nullptr;
            if (!target) return "toasts." + key + ": unknown key";
            if (!value.is_number() || value.get<double>() < 0) return "toasts." + key + ": expected a number of 0 or more";
            *target = value.get<float>();
        }
    }

    // A named empty object stands in when "kinds" is absent. It has to outlive the loop below,
    // because items() only refers to the object it is called on.
    const json none = json::object();
    const auto kinds = theme.find("kinds");
    if (kinds != theme.end() && !kinds->is_object()) return "kinds: expected an object of kind styles";
    // The loop after this one asks only for known kinds and would pass over a misspelt name, so
    // the names are checked here first.
    for (const auto& [name, value] : kinds != theme.end() ? kinds->items() : none.items())
        if (!platform::kindFromName(name)) return "kinds." + name + ": unknown object kind";
    // A kind the theme does not mention still gets an entry, with the defaults of Style. The named
    // styles below start from these entries.
    for (platform::ObjectKind kind : kAllKinds) {
        Style style;
        const std::string name(platform::kindName(kind));
        if (kinds != theme.end() && kinds->contains(name))
            if (auto problem = parseStyle(kinds->at(name), style, "kinds." + name)) return problem;
        kinds_[kind] = style;
        // A set, so styles that share a size and weight add one font between them.
        fonts_.insert(style.font);
    }
    // Every named style over every kind is resolved now, so drawing never parses
    // and the font atlas knows every size in advance.
    const auto styles = theme.find("styles");
    if (styles != theme.end()) {
        if (!styles->is_object()) return "styles: expected an object of named styles";
        for (const auto& [name, keys] : styles->items()) {
            // Each named style is parsed once per kind, over a copy of that kind's style. If a
            // kind sets padding 12 and the style sets only fill, the result keeps padding 12. Two
            // named styles over the five kinds give ten entries.
            for (platform::ObjectKind kind : kAllKinds) {
                Style style = kinds_[kind];
                if (auto problem = parseStyle(keys, style, "styles." + name)) return problem;
                fonts_.insert(style.font);
                resolved_[{kind, name}] = style;
            }
        }
    }
    // A style that draws a short row's missing amount in another style must name one that exists.
    for (const auto& [where, style] : resolved_)
        if (!style.shortStyle.empty() && !resolved_.contains({where.first, style.shortStyle}))
            return "styles." + where.second + ".short: no style \"" + style.shortStyle + "\"";
    // A kind's style can be drawn without a named one, so its own short name is checked too. Named
    // styles inherit that name, so when there are any, the loop above reports a bad one first.
    for (const auto& [kind, style] : kinds_)
        if (!style.shortStyle.empty() && !resolved_.contains({kind, style.shortStyle}))
            return "kinds." + std::string(platform::kindName(kind)) + ".short: no style \"" + style.shortStyle + "\"";
    return std::nullopt;
}

// An empty name is a plain request for the kind's style and does not set the flag. The flag is
// cleared first, so the caller need not do it.
const Style& Theme::resolve(platform::ObjectKind kind, const std::string& styleName, bool* unknownStyle) const {
    if (unknownStyle) *unknownStyle = false;
    if (!styleName.empty()) {
        if (auto it = resolved_.find({kind, styleName}); it != resolved_.end()) return it->second;
        if (unknownStyle) *unknownStyle = true;
    }
    // Static, because the function returns a reference that must outlive the call. It serves when
    // kinds_ has no entry, as before anything is loaded.
    static const Style fallback;
    auto it = kinds_.find(kind);
    return it != kinds_.end() ? it->second : fallback;
}

}  // namespace desktop
