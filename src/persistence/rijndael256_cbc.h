#pragma once
// CBC mode with PKCS#7 padding over the 256-bit-block Rijndael.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "persistence/rijndael256.h"

namespace persistence {

using Bytes = std::vector<std::uint8_t>;

// Pads to a whole number of blocks (always at least one padding byte) and enciphers.
Bytes encryptCbc(const Rijndael256& cipher, std::span<const std::uint8_t, Rijndael256::blockSize> iv,
                 std::span<const std::uint8_t> plain);

// Deciphers and strips the padding; nothing when the ciphertext is not a positive
// multiple of the block size or the padding does not check (wrong key or damage).
std::optional<Bytes> decryptCbc(const Rijndael256& cipher, std::span<const std::uint8_t, Rijndael256::blockSize> iv,
                                std::span<const std::uint8_t> encrypted);

}  // namespace persistence
