/*
 * Chooses a parser by the type word and yields either JSON text or a reason for refusal, never
 * both. Numbers must parse as a whole and fit their type before persistence::jsonOf writes them.
 * Text is checked for UTF-8 instead.
 */
#include "value_argument.h"

#include <charconv>
#include <cstdint>

#include "persistence/json_writer.h"
#include "persistence/utf8.h"

namespace savetool {

namespace {

// The whole word must be the number; "12abc" and "" are refused.
template <class Number>
std::optional<Number> wholeNumber(const std::string& word) {
    Number number{};
    const char* end = word.data() + word.size();
    auto result = std::from_chars(word.data(), end, number);
    // from_chars stops at the first character it cannot use, hence the check against end. A number
    // out of range shows in ec: 2147483648 is refused as a 32-bit integer but accepted as a 64-bit
    // one.
    if (word.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return number;
}

ValueArgument refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

ValueArgument jsonOfArgument(const std::string& type, const std::string& value) {
    if (type == "bool") {
        if (value == "true") return {persistence::jsonOf(true), {}};
        if (value == "false") return {persistence::jsonOf(false), {}};
        return refused("a bool is true or false, not \"" + value + "\"");
    }
    if (type == "int") {
        // The condition tests whether a number was parsed, not its value, so 0 is accepted.
        if (auto number = wholeNumber<std::int32_t>(value)) return {persistence::jsonOf(*number), {}};
        return refused("\"" + value + "\" is not a 32-bit integer");
    }
    if (type == "long") {
        if (auto number = wholeNumber<std::int64_t>(value)) return {persistence::jsonOf(*number), {}};
        return refused("\"" + value + "\" is not a 64-bit integer");
    }
    if (type == "float") {
        if (auto number = wholeNumber<float>(value)) return {persistence::jsonOf(*number), {}};
        return refused("\"" + value + "\" is not a float");
    }
    if (type == "text") {
        // Compared before the text is taken literally, so this exact word cannot be entered as a
        // text. An empty value is still a text, not null.
        if (value == nullTextWord) return {persistence::jsonOf(std::optional<std::string>()), {}};
        if (!persistence::isValidUtf8(value)) return refused("the text is not valid UTF-8");
        return {persistence::jsonOf(std::optional<std::string>(value)), {}};
    }
    return refused("unknown type \"" + type + "\" (use bool, int, long, float or text)");
}

}  // namespace savetool
