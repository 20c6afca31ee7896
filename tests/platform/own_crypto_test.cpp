// Our own PBKDF2-HMAC-SHA1 and SHA-256 (the browser's) against the standard
// vectors and, byte for byte, against OpenSSL's on random inputs, so that a
// save written in the browser reads on the desktop and the other way round.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/own_sha256.h"
#include "platform/pbkdf2_sha1.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes two lowercase digits per byte, high half first, so 0x0b gives "0b" and leading zeros
// stay. The length of the text is therefore twice that of the bytes.
std::string hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (auto b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

// A view, not a copy: the text must outlive the span. The size comes from the view, so zero bytes
// inside a password or salt count like others.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The size of the key buffer is what tells the function how many bytes to derive. EXPECT_TRUE only
// records a refusal; the buffer is still returned as hex, so the caller's comparison fails too.
std::string ownPbkdf2(std::string_view password, std::string_view salt, int iterations, std::size_t length) {
    Bytes key(length);
    EXPECT_TRUE(platform::crypto::ownPbkdf2HmacSha1(password, bytesOf(salt), iterations, key));
    return hex(key);
}

TEST(OwnSha1, MatchesTheStandardVectors) {
    // The 56-byte message is the telling one: with the 0x80 mark and the 8-byte length it needs 65
    // bytes, so its padding spills into a second 64-byte block.
    const std::pair<std::string, std::string> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& [message, digest] : cases) EXPECT_EQ(hex(platform::crypto::sha1(bytesOf(message))), digest) << message.size();
}

TEST(OwnHmacSha1, MatchesTheStandardVectors) {
    // RFC 2202: a short key, and one longer than a block (hashed first).
    EXPECT_EQ(hex(platform::crypto::hmacSha1(Bytes(20, 0x0b), bytesOf("Hi There"))),
              "b617318655057264e28bc0b6fb378c8ef146be00");
    // A 4-byte key, which HMAC pads with zeros to the 64-byte block.
    EXPECT_EQ(hex(platform::crypto::hmacSha1(bytesOf("Jefe"), bytesOf("what do ya want for nothing?"))),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // 80 bytes exceed the 64-byte block, so the key is replaced by its 20-byte digest before
    // padding.
    EXPECT_EQ(hex(platform::crypto::hmacSha1(Bytes(80, 0xaa), bytesOf("Test Using Larger Than Block-Size Key - Hash Key First"))),
              "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST(OwnPbkdf2HmacSha1, MatchesTheStandardVectors) {
    // RFC 6070, but for its 16,777,216 iterations.
    EXPECT_EQ(ownPbkdf2("password", "salt", 1, 20), "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6");
    // Two iterations are the fewest that XOR a second HMAC into the block; with one, the first
    // HMAC is the result.
    EXPECT_EQ(ownPbkdf2("password", "salt", 2, 20), "ea600e44311f192490414fa62d3027f05da0c066");
    EXPECT_EQ(ownPbkdf2("password", "salt", 4096, 20), "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633");
    // 25 bytes take two SHA-1 blocks: the first whole, then 5 bytes of the second, so the block
    // counter and the cut are covered.
    EXPECT_EQ(ownPbkdf2("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25),
              "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
    // The lengths are given because a view made from the bare literal would end at the zero byte,
    // leaving "pass" and "sa".
    EXPECT_EQ(ownPbkdf2(std::string_view("pass\0word", 9), std::string_view("sa\0lt", 5), 4096, 16),
              "56fa6aa75548099dcc37d7f03425e0c3");
}

TEST(OwnPbkdf2HmacSha1, RefusesWhatCannotBeDerived) {
    Bytes key(32);
    EXPECT_FALSE(platform::crypto::ownPbkdf2HmacSha1("pw", bytesOf("salt"), 0, key));
    // The braces give an empty span: a key of no bytes is refused, like a count of zero.
    EXPECT_FALSE(platform::crypto::ownPbkdf2HmacSha1("pw", bytesOf("salt"), 1, {}));
}

// Random passwords, salts, counts and lengths, around the block sizes where
// padding and key hashing change: every byte the same as OpenSSL's.
TEST(OwnPbkdf2HmacSha1, EqualsOpenSslOnRandomCases) {
    // The standard fixes this generator's sequence for a given seed, so a failing round comes back
    // on the next run.
    std::mt19937 random(20261225);
    auto randomBytes = [&](std::size_t n) {
        std::string text(n, '\0');
        for (auto& c : text) c = static_cast<char>(random() & 0xFF);
        return text;
    };
    for (int round = 0; round < 400; ++round) {
        // 0 to 139 bytes, so empty passwords occur as well as ones beyond 64 bytes, which HMAC
        // hashes first.
        const std::string password = randomBytes(random() % 140);
        const std::string salt = randomBytes(random() % 130);
        // Rounds 0, 40 and so on up to 360 use 1000 iterations, ten in all; the others use 1 to
        // 64.
        const int iterations = round % 40 == 0 ? 1000 : 1 + static_cast<int>(random() % 64);
        // 1 to 90 bytes, up to five 20-byte blocks with the last one often cut. Zero is left out
        // because our function refuses it.
        const std::size_t length = 1 + random() % 90;
        Bytes theirs(length);
        ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                                         reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                                         iterations, static_cast<int>(length), theirs.data()),
                  1);
        ASSERT_EQ(ownPbkdf2(password, salt, iterations, length), hex(theirs))
            << "password " << password.size() << " bytes, salt " << salt.size() << ", " << iterations
            << " iterations, " << length << " bytes";
    }
    // The save files' own parameters: 32-byte salt, 1000 iterations, 32-byte key.
    const std::string salt = randomBytes(32);
    Bytes theirs(32);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1("Pfand12345", 10, reinterpret_cast<const unsigned char*>(salt.data()), 32, 1000, 32,
                                     theirs.data()),
              1);
    EXPECT_EQ(ownPbkdf2("Pfand12345", salt, 1000, 32), hex(theirs));
}

TEST(OwnSha1, EqualsOpenSslOnRandomLengths) {
    std::mt19937 random(7);
    // Going through each length from 0 to 299 meets both sides of the padding step, 55 and 56
    // bytes, and of the full block, 64.
    for (std::size_t length = 0; length < 300; ++length) {
        Bytes message(length);
        for (auto& b : message) b = static_cast<std::uint8_t>(random());
        unsigned char theirs[20];
        unsigned int size = 0;
        ASSERT_EQ(EVP_Digest(message.data(), message.size(), theirs, &size, EVP_sha1(), nullptr), 1);
        // The braces build a span from the pointer and the size that EVP_Digest filled in.
        EXPECT_EQ(hex(platform::crypto::sha1(message)), hex({theirs, size})) << length;
    }
}

}  // namespace

namespace {

// The bundle's checksum in the browser: our SHA-256 against the standard
// vectors and OpenSSL's on random lengths around the block sizes.
TEST(OwnSha256, MatchesTheStandardVectorsAndOpenSsl) {
    EXPECT_EQ(hex(platform::crypto::ownSha256(bytesOf(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(platform::crypto::ownSha256(bytesOf("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(platform::crypto::ownSha256(bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    std::mt19937 random(11);
    for (std::size_t length = 0; length < 300; ++length) {
        Bytes message(length);
        for (auto& b : message) b = static_cast<std::uint8_t>(random());
        unsigned char theirs[32];
        unsigned int size = 0;
        ASSERT_EQ(EVP_Digest(message.data(), message.size(), theirs, &size, EVP_sha256(), nullptr), 1);
        EXPECT_EQ(hex(platform::crypto::ownSha256(message)), hex({theirs, size})) << length;
        // The platform's sha256 must give the same digest, so a checksum made by one function can
        // be checked with the other.
        EXPECT_EQ(hex(platform::crypto::sha256(message)), hex({theirs, size})) << length;
    }
}

}  // namespace
