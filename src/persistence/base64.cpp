/*
 * Converts bytes to Base64 text and back, three bytes to four characters, by packing 24 bits into
 * an integer and cutting it up again. Both directions share one alphabet: the encoder indexes it,
 * the decoder uses its inverse, a table built at compile time. Decoding gives either all the bytes
 * or nothing.
 */
#include "persistence/base64.h"

#include <array>

namespace persistence {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t notInAlphabet = -1;

// Every byte value has an entry, so the decoder can look up any character without a range check;
// those outside the alphabet stay at -1.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(notInAlphabet);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

constexpr bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Four characters for each started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: the single byte 0x4D gives the digits 19 and 16, so
        // "TQ==".
        std::uint32_t group = std::uint32_t{bytes[i]} << 16 | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int digits = 0;   // alphabet characters in the current quartet
    int padding = 0;  // "=" seen; only whitespace may follow the quartet they end
    for (char c : text) {
        if (isWhitespace(c)) continue;
        if (c == '=') {
            // Padding fills the third and fourth or only the fourth place of the last quartet.
            if (digits + padding < 2) return std::nullopt;
            ++padding;
            if (digits + padding > 4) return std::nullopt;
            continue;
        }
        const std::int8_t value = decodeTable[static_cast<unsigned char>(c)];
        // A digit after padding fails too, so two padded texts joined together are rejected.
        if (value == notInAlphabet || padding > 0) return std::nullopt;
        group = group << 6 | static_cast<std::uint32_t>(value);
        if (++digits == 4) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            digits = 0;
        }
    }
    // Unpadded text must end on a whole quartet; empty text gives an empty vector, not a failure.
    if (padding == 0) return digits == 0 ? std::optional(std::move(bytes)) : std::nullopt;
    if (digits + padding != 4) return std::nullopt;
    if (digits == 2) {
        // Two digits carry 12 bits, of which the low 4 are filler: "TQ" is 19 * 64 + 16 = 1232,
        // and 1232 >> 4 = 77, or 0x4D.
        bytes.push_back(static_cast<std::uint8_t>(group >> 4));
    } else {
        bytes.push_back(static_cast<std::uint8_t>(group >> 10));
        bytes.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return bytes;
}

}  // namespace persistence
