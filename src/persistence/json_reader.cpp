/*
 * Turns the JSON text of one saved value into a typed result in two steps. The text is checked as
 * UTF-8 and parsed by recursive descent into a JsonValue; a convert specialization then maps that
 * to the requested type. Text that does not parse ends as invalid with a message and offset or the
 * UTF-8 complaint, while a good value of another kind ends as mismatch. Arrays and objects are
 * checked for syntax, but their contents are dropped.
 */
#include "persistence/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "persistence/utf8.h"
#include "platform/float_text.h"

namespace persistence {

namespace {

// Deep nesting is never a save value; the limit keeps hostile files from
// exhausting the stack.
constexpr int maximumDepth = 64;

// Serves one parse of one text: position and error are never reset. A parse method that returns
// nothing has stopped the whole parse, and callers pass that up at once without trying another
// reading.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Only whitespace may surround the single value, so "1 2" fails at offset 2 although the 1 was
    // read.
    JsonParse parseDocument() {
        skipWhitespace();
        auto value = parseValue(0);
        if (value) {
            skipWhitespace();
            if (pos_ != text_.size()) return fail("unexpected character");
            return {std::move(value), {}};
        }
        return {std::nullopt, error_};
    }

private:
    // Chooses by the first character alone. Callers skip whitespace beforehand, since a blank here
    // counts as an unexpected character.
    std::optional<JsonValue> parseValue(int depth) {
        if (pos_ >= text_.size()) return failValue("unexpected end");
        switch (text_[pos_]) {
            case 'n': return literal("null", nullptr);
            case 't': return literal("true", true);
            case 'f': return literal("false", false);
            case 'N': return literal("NaN", std::numeric_limits<double>::quiet_NaN());
            case 'I': return literal("Infinity", std::numeric_limits<double>::infinity());
            case '"': return parseString();
            case '[': return parseCompound(depth, ']');
            case '{': return parseCompound(depth, '}');
            case '-':
                // Both "-Infinity" and negative numbers start with a minus, so the word has to be
                // ruled out before parseNumber, which would demand a digit.
                if (text_.substr(pos_ + 1).starts_with("Infinity"))
                    return literal("-Infinity", -std::numeric_limits<double>::infinity());
                return parseNumber();
            default:
                if (isDigit(text_[pos_])) return parseNumber();
                return failValue("unexpected character");
        }
    }

    // Compares only the length of the word. Trailing letters are left to the caller: "nullx"
    // yields null here and then fails in parseDocument at offset 4.
    std::optional<JsonValue> literal(std::string_view word, JsonValue value) {
        if (!text_.substr(pos_).starts_with(word)) return failValue("unexpected character");
        pos_ += word.size();
        return value;
    }

    // Walks the JSON number grammar first and converts afterwards, so the conversion sees exactly
    // the characters the grammar allows. Whether a point or an exponent was passed decides between
    // double and integer: "5" is an integer, "5.0" and "5e0" are doubles.
    std::optional<JsonValue> parseNumber() {
        const std::size_t start = pos_;
        bool floating = false;
        if (text_[pos_] == '-') ++pos_;
        // A leading zero stands alone: for "012" the number ends after the 0, and the 1 then fails
        // as an unexpected character.
        if (pos_ < text_.size() && text_[pos_] == '0') {
            ++pos_;
        } else if (!skipDigits()) {
            return failValue("digit expected");
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            floating = true;
            ++pos_;
            if (!skipDigits()) return failValue("digit expected after '.'");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            floating = true;
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!skipDigits()) return failValue("digit expected in exponent");
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        if (floating) {
            const auto value = platform::parseDouble(std::string_view(first, static_cast<std::size_t>(last - first)));
            if (!value) return failAt(start, "number out of range");
            return *value;
        }
        std::int64_t value = 0;
        // An integer beyond 64 bits is an error and does not fall back to double:
        // 9223372036854775807 is read, 9223372036854775808 is not.
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last) return failAt(start, "number out of range");
        return value;
    }

    // Expects pos_ on the opening quote and leaves it after the closing one. Bytes other than
    // quote and backslash are copied unchanged, which relies on parseJson having checked the UTF-8
    // beforehand.
    std::optional<JsonValue> parseString() {
        ++pos_;  // opening quote
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) break;
            const char escape = text_[pos_++];
            switch (escape) {
                case '0': out += '\0'; break;
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 't': out += '\t'; break;
                case 'n': out += '\n'; break;
                case 'v': out += '\v'; break;
                case 'f': out += '\f'; break;
                case 'r': out += '\r'; break;
                case '"': out += '"'; break;
                case '\'': out += '\''; break;
                case '/': out += '/'; break;
                case '\\': out += '\\'; break;
                case 'u':
                    if (!parseUnicodeEscape(out)) return std::nullopt;
                    break;
                // Both the backslash and the escape letter are consumed by now, so going back 2
                // points the message at the backslash.
                default: return failAt(pos_ - 2, "unknown escape");
            }
        }
        return failValue("unterminated string");
    }

    // \uXXXX, where a high surrogate must be followed by the escape of a low one.
    bool parseUnicodeEscape(std::string& out) {
        // The offset of the backslash; pos_ is already past the "u".
        const std::size_t start = pos_ - 2;
        auto unit = hexUnit();
        if (!unit) return reject(start, "bad \\u escape");
        char32_t codePoint = *unit;
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) return reject(start, "lone surrogate escape");
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            if (!text_.substr(pos_).starts_with("\\u")) return reject(start, "lone surrogate escape");
            pos_ += 2;
            auto low = hexUnit();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return reject(start, "lone surrogate escape");
            // Each half carries 10 bits above 0x10000: D83D and DE00 give 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
        }
        appendUtf8(out, codePoint);
        return true;
    }

    // Reads exactly four hex digits and moves pos_ only on success. It sets no error itself, so
    // that the caller can report the start of the escape.
    std::optional<char32_t> hexUnit() {
        if (text_.size() - pos_ < 4) return std::nullopt;
        unsigned value = 0;
        const char* first = text_.data() + pos_;
        // Stopping early is a failure as well: "12G4" parses as 0x12 but ends after two
        // characters.
        auto [end, ec] = std::from_chars(first, first + 4, value, 16);
        if (ec != std::errc() || end != first + 4) return std::nullopt;
        pos_ += 4;
        return static_cast<char32_t>(value);
    }

    // Handles arrays and objects in one loop that differs only in the member name before each
    // value. The outermost compound has depth 0, so 64 levels are accepted and the 65th is
    // refused.
    std::optional<JsonValue> parseCompound(int depth, char close) {
        if (depth >= maximumDepth) return failValue("nested too deep");
        const bool object = close == '}';
        ++pos_;
        skipWhitespace();
        if (pos_ < text_.size() && text_[pos_] == close) {
            ++pos_;
            return JsonCompound{};
        }
        for (;;) {
            if (object) {
                if (pos_ >= text_.size() || text_[pos_] != '"') return failValue("member name expected");
                // The name is parsed for its syntax and thrown away, so repeated names are not
                // noticed.
                if (!parseString()) return std::nullopt;
                skipWhitespace();
                if (pos_ >= text_.size() || text_[pos_] != ':') return failValue("':' expected");
                ++pos_;
                skipWhitespace();
            }
            if (!parseValue(depth + 1)) return std::nullopt;
            skipWhitespace();
            // After a comma the loop needs another element, as the closing bracket is not looked
            // for at its top; "[1,]" therefore fails.
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                skipWhitespace();
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == close) {
                ++pos_;
                return JsonCompound{};
            }
            return failValue(object ? "',' or '}' expected" : "',' or ']' expected");
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool skipDigits() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
        return pos_ > start;
    }

    void skipWhitespace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    // The first message is kept. Returning an empty value lets parse methods report and give up in
    // one statement; reject does the same for those that return bool.
    std::optional<JsonValue> failAt(std::size_t offset, std::string_view what) {
        if (error_.empty()) error_ = std::string(what) + " at offset " + std::to_string(offset);
        return std::nullopt;
    }
    bool reject(std::size_t offset, std::string_view what) {
        failAt(offset, what);
        return false;
    }
    std::optional<JsonValue> failValue(std::string_view what) { return failAt(pos_, what); }
    JsonParse fail(std::string_view what) {
        failValue(what);
        return {std::nullopt, error_};
    }

    std::string_view text_;
    // Next unread byte. It never exceeds text_.size(); substr(pos_) would throw and the
    // subtraction in hexUnit would wrap if it did.
    std::size_t pos_ = 0;
    std::string error_;
};

template <class T>
JsonRead<T> mismatch() {
    return {JsonRead<T>::Outcome::mismatch, T{}, {}};
}

template <class T>
JsonRead<T> invalid(std::string error) {
    return {JsonRead<T>::Outcome::invalid, T{}, std::move(error)};
}

template <class T>
JsonRead<T> found(T value) {
    return {JsonRead<T>::Outcome::value, std::move(value), {}};
}

// Has no general definition: a type can be read only if it has a specialization below.
template <class T>
JsonRead<T> convert(const JsonValue& value);

template <>
JsonRead<bool> convert<bool>(const JsonValue& value) {
    if (auto* b = std::get_if<bool>(&value)) return found(*b);
    return mismatch<bool>();
}

// A double is not rounded to fit: "5.0" is a mismatch for both integer types.
template <>
JsonRead<std::int64_t> convert<std::int64_t>(const JsonValue& value) {
    if (auto* i = std::get_if<std::int64_t>(&value)) return found(*i);
    return mismatch<std::int64_t>();
}

template <>
JsonRead<std::int32_t> convert<std::int32_t>(const JsonValue& value) {
    auto* i = std::get_if<std::int64_t>(&value);
    if (!i) return mismatch<std::int32_t>();
    // The right kind but too large counts as invalid, not as a mismatch, so 2147483648 is reported
    // with its value instead of quietly becoming the default.
    if (*i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max())
        return invalid<std::int32_t>("number " + std::to_string(*i) + " does not fit a 32-bit integer");
    return found(static_cast<std::int32_t>(*i));
}

template <>
JsonRead<float> convert<float>(const JsonValue& value) {
    // Whole numbers without a point are accepted as floats too. Those a float cannot hold are
    // rounded: 16777217 becomes 16777216.
    if (auto* i = std::get_if<std::int64_t>(&value)) return found(static_cast<float>(*i));
    auto* d = std::get_if<double>(&value);
    if (!d) return mismatch<float>();
    // Beyond the float range the conversion would be undefined; IEEE gives infinity.
    if (std::isfinite(*d) && std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max()))
        return found(*d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
    return found(static_cast<float>(*d));
}

template <>
JsonRead<std::optional<std::string>> convert<std::optional<std::string>>(const JsonValue& value) {
    // For text, null is a proper value, the missing text, and not a mismatch.
    if (std::holds_alternative<std::nullptr_t>(value)) return found(std::optional<std::string>());
    if (auto* s = std::get_if<std::string>(&value)) return found(std::optional<std::string>(*s));
    return mismatch<std::optional<std::string>>();
}

}  // namespace

// The encoding is checked over the whole text before parsing; this error carries no offset.
JsonParse parseJson(std::string_view text) {
    if (!isValidUtf8(text)) return {std::nullopt, "not valid UTF-8"};
    return Parser(text).parseDocument();
}

template <class T>
JsonRead<T> readJsonAs(std::string_view text) {
    JsonParse parsed = parseJson(text);
    if (!parsed.value) return invalid<T>(std::move(parsed.error));
    return convert<T>(*parsed.value);
}

// The header only declares the template, so each type used elsewhere has to be instantiated here;
// a new one also needs its convert specialization.
template JsonRead<bool> readJsonAs<bool>(std::string_view);
template JsonRead<std::int32_t> readJsonAs<std::int32_t>(std::string_view);
template JsonRead<std::int64_t> readJsonAs<std::int64_t>(std::string_view);
template JsonRead<float> readJsonAs<float>(std::string_view);
template JsonRead<std::optional<std::string>> readJsonAs<std::optional<std::string>>(std::string_view);

}  // namespace persistence
