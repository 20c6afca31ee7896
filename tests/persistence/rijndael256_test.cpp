/*
 * Checks the cipher under test block by block against the plain reference form, then its CBC mode
 * for padding and for refusing bad input. The random generators have fixed seeds, so a failure
 * repeats with the same bytes on every run.
 */
#include <gtest/gtest.h>

#include <random>

#include "persistence/rijndael256.h"
#include "persistence/rijndael256_cbc.h"
#include "persistence/rijndael256_reference.h"

namespace {

template <class Array>
Array randomBytes(std::mt19937& random) {
    Array bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

}  // namespace

TEST(Rijndael256, TableCipherMatchesTheReferenceForm) {
    std::mt19937 random(20240601);
    for (int trial = 0; trial < 50; ++trial) {
        const auto key = randomBytes<reference::Key>(random);
        const auto plain = randomBytes<reference::Block>(random);
        const persistence::Rijndael256 cipher(key);

        reference::Block encrypted{};
        cipher.encryptBlock(plain.data(), encrypted.data());
        EXPECT_EQ(encrypted, reference::encryptBlock(key, plain));

        reference::Block decrypted{};
        cipher.decryptBlock(encrypted.data(), decrypted.data());
        EXPECT_EQ(decrypted, plain);
        // The reference also decrypts the other cipher's output, so both directions are compared
        // and not just a round trip that could hide a shared mistake.
        EXPECT_EQ(reference::decryptBlock(key, encrypted), plain);
    }
}

TEST(Rijndael256, CbcRoundTripsEveryLengthAndPadsWholeBlocks) {
    std::mt19937 random(7);
    const auto key = randomBytes<reference::Key>(random);
    const auto iv = randomBytes<persistence::Rijndael256::Block>(random);
    const persistence::Rijndael256 cipher(key);
    for (std::size_t length = 0; length <= 70; ++length) {
        persistence::Bytes plain(length);
        for (auto& b : plain) b = static_cast<std::uint8_t>(random());
        const auto encrypted = persistence::encryptCbc(cipher, iv, plain);
        // Padding is added even to whole blocks: 0 and 31 bytes give 32, while 32 bytes give 64.
        EXPECT_EQ(encrypted.size(), (length / 32 + 1) * 32);
        EXPECT_EQ(persistence::decryptCbc(cipher, iv, encrypted), plain);
    }
}

TEST(Rijndael256, CbcRefusesPartialBlocksAndBadPadding) {
    const reference::Key key{};
    const persistence::Rijndael256::Block iv{};
    const persistence::Rijndael256 cipher(key);
    const persistence::Bytes empty;
    // Even an empty plaintext encrypts to one block, so empty input cannot be valid; 33 bytes is
    // one block and a stray byte.
    EXPECT_FALSE(persistence::decryptCbc(cipher, iv, empty));
    EXPECT_FALSE(persistence::decryptCbc(cipher, iv, persistence::Bytes(33)));

    // A block whose plaintext ends in 0 or in 33 is not PKCS#7.
    for (std::uint8_t last : {std::uint8_t{0}, std::uint8_t{33}}) {
        persistence::Rijndael256::Block plain{};
        plain.back() = last;
        persistence::Bytes block(32);
        // With a zero IV the first CBC block equals the plain block encryption, so a chosen ending
        // can be made without encryptCbc adding padding. Valid endings are 1 to 32, and both
        // values lie just outside.
        cipher.encryptBlock(plain.data(), block.data());
        EXPECT_FALSE(persistence::decryptCbc(cipher, iv, block)) << int{last};
    }
}
