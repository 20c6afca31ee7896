/*
 * Chains blocks by XORing each plain block with the ciphertext block before it, the first with the
 * iv. Encryption works in place on a padded copy; decryption writes to a separate buffer, because
 * it still needs the previous ciphertext.
 */
#include "persistence/rijndael256_cbc.h"

#include <algorithm>

namespace persistence {

namespace {
constexpr std::size_t blockSize = Rijndael256::blockSize;
}

Bytes encryptCbc(const Rijndael256& cipher, std::span<const std::uint8_t, blockSize> iv,
                 std::span<const std::uint8_t> plain) {
    // Between 1 and 32: 33 bytes get 31 more, each of value 31, and 32 bytes get a full block of
    // 32.
    const std::size_t padding = blockSize - plain.size() % blockSize;
    Bytes out(plain.begin(), plain.end());
    out.insert(out.end(), padding, static_cast<std::uint8_t>(padding));
    const std::uint8_t* previous = iv.data();
    for (std::size_t offset = 0; offset < out.size(); offset += blockSize) {
        std::uint8_t* block = out.data() + offset;
        for (std::size_t i = 0; i < blockSize; ++i) block[i] ^= previous[i];
        cipher.encryptBlock(block, block);
        // This block now holds ciphertext, which the next one is chained to.
        previous = block;
    }
    return out;
}

std::optional<Bytes> decryptCbc(const Rijndael256& cipher, std::span<const std::uint8_t, blockSize> iv,
                                std::span<const std::uint8_t> encrypted) {
    if (encrypted.empty() || encrypted.size() % blockSize != 0) return std::nullopt;
    Bytes out(encrypted.size());
    const std::uint8_t* previous = iv.data();
    for (std::size_t offset = 0; offset < encrypted.size(); offset += blockSize) {
        const std::uint8_t* block = encrypted.data() + offset;
        std::uint8_t* plain = out.data() + offset;
        cipher.decryptBlock(block, plain);
        for (std::size_t i = 0; i < blockSize; ++i) plain[i] ^= previous[i];
        previous = block;
    }
    const std::uint8_t padding = out.back();
    // Checked before the bytes are compared, since a larger count could put end() - padding ahead
    // of the buffer's start.
    if (padding == 0 || padding > blockSize) return std::nullopt;
    if (!std::all_of(out.end() - padding, out.end(), [&](std::uint8_t b) { return b == padding; })) return std::nullopt;
    out.resize(out.size() - padding);
    return out;
}

}  // namespace persistence
