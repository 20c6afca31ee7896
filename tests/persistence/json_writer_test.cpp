/*
 * Compares the writer's output with exact expected texts, since any changed character would change
 * what is saved. Floats go through floatText, while integers, booleans and optional text go
 * through jsonOf. The tables hold the boundary cases at which the format switches.
 */
#include <gtest/gtest.h>

#include <limits>

#include "persistence/json_writer.h"

TEST(JsonWriter, FloatTexts) {
    // The rows pin seven significant digits and a decimal point or exponent on every finite
    // number. Plain notation runs from 0.0001 to just below 1e15. 16777216 rounds to 1.677722
    // times 10^7 and is filled up with a zero to 16777220.0; negative zero loses its sign.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {150.0f, "150.0"},
        {0.75f, "0.75"},
        {0.0f, "0.0"},
        {-0.0f, "0.0"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.3333333"},
        {-2.0f / 3.0f, "-0.6666667"},
        {123456789.0f, "123456800.0"},
        {1e20f, "1E+20"},
        {1.5e25f, "1.5E+25"},
        {1e-5f, "1E-05"},
        {0.0001f, "0.0001"},
        {0.00012345f, "0.00012345"},
        {1e15f, "1E+15"},
        {999999900000000.0f, "999999900000000.0"},
        {16777216.0f, "16777220.0"},
        // Exact halves at the eighth digit round to the even seventh digit.
        {1234567.5f, "1234568.0"},
        {1234568.5f, "1234568.0"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(persistence::floatText(c.value), c.text) << c.text;
}

TEST(JsonWriter, Integers) {
    EXPECT_EQ(persistence::jsonOf(std::int32_t{-5}), "-5");
    EXPECT_EQ(persistence::jsonOf(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(persistence::jsonOf(std::int64_t{9007199254740993}), "9007199254740993");
    EXPECT_EQ(persistence::jsonOf(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(persistence::jsonOf(true), "true");
    EXPECT_EQ(persistence::jsonOf(false), "false");
}

TEST(JsonWriter, TextEscapes) {
    using namespace std::string_literals;
    const struct {
        std::optional<std::string> text;
        std::string json;
    } cases[] = {
        {std::nullopt, "null"},
        {""s, "\"\""},
        {"\xC3\x84\"b"s, "\"\\u00c4\\\"b\""},
        {"Turm \xC3\xBC" "ber"s, "\"Turm \\u00fcber\""},
        {"\xC3\xA9\xF0\x9F\x98\x80"s, "\"\\u00e9\\ud83d\\ude00\""},  // é and an emoji: two surrogate escapes
        {"\xE2\x82\xAC"s, "\"\\u20ac\""},
        {"\xC2\x80"s, "\"\\u0080\""},
        {"a\\b\tc"s, "\"a\\\\b\\tc\""},
        {"\0\a\b\t\n\f\r"s, "\"\\0\\a\\b\\t\\n\\f\\r\""},
        // Other control characters and DEL are written as they are.
        {"\x01\v\x1b\x7f/'"s, "\"\x01\v\x1b\x7f/'\""},
        {"\xFF"s, "\"\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(persistence::jsonOf(c.text), c.json) << c.json;
}
