/*
 * Feeds JSON texts to readJsonAs for each supported type and checks which of three outcomes comes
 * back: a value, a mismatch for valid JSON of another kind, or invalid. Two helpers carry these
 * checks, one for values and one for the other outcomes. NaN has its own test because it never
 * equals itself. The accepted language is wider than standard JSON, for instance in its Infinity
 * literals and extra escapes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "persistence/json_reader.h"

namespace {

using persistence::JsonRead;
using persistence::readJsonAs;
using Text = std::optional<std::string>;

// Callers name T themselves: std::nullopt would otherwise be deduced as its own type and not as
// Text.
template <class T>
void expectValue(const std::string& json, const T& expected) {
    const auto read = readJsonAs<T>(json);
    EXPECT_EQ(read.outcome, JsonRead<T>::Outcome::value) << json << ": " << read.error;
    EXPECT_EQ(read.value, expected) << json;
}

template <class T>
void expectOutcome(const std::string& json, typename JsonRead<T>::Outcome outcome) {
    const auto read = readJsonAs<T>(json);
    EXPECT_EQ(read.outcome, outcome) << json;
    // Without a value the result must still hold T's default (false, 0 or no text), and an error
    // text must be there exactly when the outcome is invalid.
    EXPECT_EQ(read.value, T{}) << json;
    EXPECT_EQ(read.error.empty(), outcome != JsonRead<T>::Outcome::invalid) << json;
}

}  // namespace

TEST(JsonReader, ValuesOfEachType) {
    expectValue<bool>("true", true);
    expectValue<bool>(" false ", false);
    expectValue<std::int32_t>("-5", -5);
    expectValue<std::int32_t>("2147483647", 2147483647);
    expectValue<std::int32_t>("-2147483648", std::numeric_limits<std::int32_t>::min());
    // This is 2^53 + 1, which a double cannot hold, so the test fails if integers are ever read by
    // way of a double.
    expectValue<std::int64_t>("9007199254740993", 9007199254740993);
    expectValue<std::int64_t>("-9223372036854775808", std::numeric_limits<std::int64_t>::min());
    expectValue<float>("150.0", 150.0f);
    expectValue<float>("150", 150.0f);  // an integer number reads as a float too
    expectValue<float>("0.3333333", 0.3333333f);
    expectValue<float>("1E+20", 1e20f);
    expectValue<float>("1e-05", 1e-5f);
    expectValue<float>("Infinity", std::numeric_limits<float>::infinity());
    expectValue<float>("-Infinity", -std::numeric_limits<float>::infinity());
    // Too large for a float but finite as a double, so it becomes infinity. 1e400 exceeds a double
    // as well and is listed among the invalid texts below.
    expectValue<float>("1e300", std::numeric_limits<float>::infinity());
    expectValue<Text>("null", std::nullopt);
    expectValue<Text>("\"\"", std::string());
    expectValue<Text>("\"\\u00c4\\\"b\"", std::string("\xC3\x84\"b"));
    expectValue<Text>("\"\\u00C4\"", std::string("\xC3\x84"));
    // The surrogate pair joins into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // which is four bytes in UTF-8.
    expectValue<Text>("\"\\ud83d\\ude00\"", std::string("\xF0\x9F\x98\x80"));
    // The length 11 is needed because the expected text begins with a zero byte, where a plain C
    // string would end.
    expectValue<Text>("\"\\0\\a\\b\\t\\n\\v\\f\\r\\\\\\/\\'\"", std::string("\0\a\b\t\n\v\f\r\\/'", 11));
    expectValue<Text>("\"raw \x01 control\"", std::string("raw \x01 control"));
    expectValue<Text>("\"\xC3\xA4\"", std::string("\xC3\xA4"));
}

TEST(JsonReader, NaNReadsAsNotANumber) {
    const auto read = readJsonAs<float>("NaN");
    EXPECT_EQ(read.outcome, JsonRead<float>::Outcome::value);
    EXPECT_TRUE(std::isnan(read.value));
}

TEST(JsonReader, AnotherKindOfValueIsAQuietMismatch) {
    using Outcome = JsonRead<bool>::Outcome;
    expectOutcome<bool>("1", Outcome::mismatch);
    expectOutcome<bool>("\"true\"", Outcome::mismatch);
    expectOutcome<bool>("null", Outcome::mismatch);
    // A decimal point or an exponent makes a number a non-integer, even when its value is whole.
    expectOutcome<std::int32_t>("1.0", JsonRead<std::int32_t>::Outcome::mismatch);
    expectOutcome<std::int32_t>("1e3", JsonRead<std::int32_t>::Outcome::mismatch);
    expectOutcome<std::int64_t>("\"5\"", JsonRead<std::int64_t>::Outcome::mismatch);
    expectOutcome<float>("true", JsonRead<float>::Outcome::mismatch);
    expectOutcome<Text>("5", JsonRead<Text>::Outcome::mismatch);
    // A container is checked to its end before it counts as a mismatch; the broken "[1,]" below is
    // invalid instead.
    expectOutcome<Text>("[1, {\"a\": null}]", JsonRead<Text>::Outcome::mismatch);
    expectOutcome<std::int32_t>("{}", JsonRead<std::int32_t>::Outcome::mismatch);
}

TEST(JsonReader, InvalidJsonAndOutOfRangeNumbersAreErrors) {
    for (const char* json : {"", "tru", "true false", "01", "-", "1.", ".5", "1e", "+1", "'a'", "\"open",
                             "\"bad \\x escape\"", "\"\\u12\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"",
                             "\"\xFF\"", "[1,]", "{\"a\" 1}", "[", "9223372036854775808", "1e400", "nan",
                             "infinity", "-NaN"}) {
        expectOutcome<std::int64_t>(json, JsonRead<std::int64_t>::Outcome::invalid);
    }
    // A number too large for a 32-bit key counts as invalid, not as a mismatch.
    expectOutcome<std::int32_t>("2147483648", JsonRead<std::int32_t>::Outcome::invalid);
    expectOutcome<std::int32_t>("-2147483649", JsonRead<std::int32_t>::Outcome::invalid);
}

TEST(JsonReader, DeepNestingIsRefusedNotRecursedInto) {
    // The brackets balance, so depth is the only ground for refusal. Ten levels must still pass as
    // well-formed and give a mismatch.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    expectOutcome<bool>(deep, JsonRead<bool>::Outcome::invalid);
    const std::string shallow = std::string(10, '[') + std::string(10, ']');
    expectOutcome<bool>(shallow, JsonRead<bool>::Outcome::mismatch);
}
