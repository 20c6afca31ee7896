#pragma once
// Arguments of a localized text (platform/localized_text.h): kept with a
// caption or a notice and written in whatever language is in force when the
// text is shown.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class TextArg;

// A text of the tables standing in for an argument, with arguments of its own
// ("Achievement unlocked: {0}" with {0} "{0:money} in cash" of 500).
struct TextKey {
    std::string key;
    std::vector<TextArg> args;
    bool operator==(const TextKey&) const;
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
    static TextArg key(std::string key, std::vector<TextArg> args = {});

    using Value = std::variant<std::int64_t, double, std::string, TextKey>;
    const Value& value() const { return value_; }
    bool operator==(const TextArg&) const = default;

private:
    Value value_;
};

using TextArgs = std::vector<TextArg>;

inline bool TextKey::operator==(const TextKey& other) const { return key == other.key && args == other.args; }
inline TextArg TextArg::key(std::string key, std::vector<TextArg> args) { return TextArg(TextKey{std::move(key), std::move(args)}); }

}  // namespace platform
