#pragma once
// Reads the JSON text of a save file. Beyond strict JSON it accepts what the save
// writer produces: Infinity, -Infinity and NaN, the escapes \0 \a \v and \', and
// control characters written as they are inside strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace persistence {

// An array or an object: valid JSON, but never a value the save store asks for.
struct JsonCompound {
    bool operator==(const JsonCompound&) const = default;
};

// A number is an integer when its text holds none of ".", "e" and "E", else floating.
using JsonValue = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, JsonCompound>;

struct JsonParse {
    std::optional<JsonValue> value;
    std::string error;  // why the text is not JSON, when value is empty
};

JsonParse parseJson(std::string_view text);

// A saved value read as the type the caller asks for.
template <class T>
struct JsonRead {
    enum class Outcome {
        value,     // value holds the converted value
        mismatch,  // valid JSON of another kind: the caller uses the type's default quietly
        invalid,   // not JSON, or a number out of the type's range; error says why
    };
    Outcome outcome = Outcome::invalid;
    T value{};
    std::string error;
};

template <class T>
JsonRead<T> readJsonAs(std::string_view text);

}  // namespace persistence
