#pragma once
// Arguments of a localized text (platform/localized_text.h): kept with a
// caption or a notice and written in whatever language is in force when the
// text is shown.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

struct TextKey {
    std::string key;
    bool operator==(const TextKey&) const = default;
};

// One argument of a localized text: a whole number, a real number, a text
// taken as it is, or a key whose text is taken from the same language.
class TextArg {
public:
    TextArg(std::int64_t number) : value_(number) {}
    TextArg(std::int32_t number) : value_(std::int64_t{number}) {}
    TextArg(double number) : value_(number) {}
    TextArg(std::string text) : value_(std::move(text)) {}
    TextArg(const char* text) : value_(std::string(text)) {}
    TextArg(TextKey key) : value_(std::move(key)) {}
    static TextArg key(std::string key) { return TextArg(TextKey{std::move(key)}); }

    using Value = std::variant<std::int64_t, double, std::string, TextKey>;
    const Value& value() const { return value_; }
    bool operator==(const TextArg&) const = default;

private:
    Value value_;
};

using TextArgs = std::vector<TextArg>;

}  // namespace platform
