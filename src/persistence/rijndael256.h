#pragma once
// Rijndael with a 256-bit block and a 256-bit key (14 rounds). This is not AES,
// whose block is 128 bits; no maintained library offers this block size, and the
// save files need it. Table-driven for speed: each round is 32 table look-ups.
#include <array>
#include <cstdint>
#include <span>

namespace persistence {

class Rijndael256 {
public:
    static constexpr std::size_t blockSize = 32;
    static constexpr std::size_t keySize = 32;
    using Block = std::array<std::uint8_t, blockSize>;

    explicit Rijndael256(std::span<const std::uint8_t, keySize> key);

    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

private:
    static constexpr int columns = 8;
    static constexpr int rounds = 14;
    std::array<std::uint32_t, columns*(rounds + 1)> encryptionKeys_{};
    // Round keys of the equivalent inverse cipher, in the order decryption uses them.
    std::array<std::uint32_t, columns*(rounds + 1)> decryptionKeys_{};
};

}  // namespace persistence
