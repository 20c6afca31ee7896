#pragma once
// A deliberately plain Rijndael (256-bit block, 256-bit key), written straight from
// the cipher's definition: the state is 4 rows by 8 columns of bytes and every
// round step is its own loop. Tests use it to cross-check the table-driven cipher.
#include <array>
#include <cstdint>

namespace reference {

using Block = std::array<std::uint8_t, 32>;
using Key = std::array<std::uint8_t, 32>;

Block encryptBlock(const Key& key, const Block& plain);
Block decryptBlock(const Key& key, const Block& cipher);

}  // namespace reference
