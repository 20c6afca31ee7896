/*
 * Computes SHA-1, HMAC-SHA1 and PBKDF2 on top of one function, compress, which folds a 64-byte
 * block into a five-word state. finish adds padding and length, and can carry on from a state that
 * has already taken in whole blocks. HmacKey uses this to keep the states after the key pads, so
 * ownPbkdf2HmacSha1 does not hash the password again for each iteration. Its inner loop bypasses
 * finish and feeds ready-padded blocks straight to compress.
 */
#include "platform/pbkdf2_sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace platform::crypto {

namespace {

using State = std::array<std::uint32_t, 5>;
constexpr State kInitial{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr std::size_t kBlock = 64;

// Assembled byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of p.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

void putBigEndian32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Mixes one 64-byte block into h. The 16 message words are stretched to 80, one per round, and the
// working variables are added to the old state at the end, so h must hold the state left by the
// preceding block.
void compress(State& h, const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = bigEndian32(block + 4 * t);
    for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    // Captures a to e by reference: f is computed from the old values before the call, and the
    // shifts run from e upwards so that none is overwritten before it is read.
    auto round = [&](std::uint32_t f, std::uint32_t k, std::uint32_t word) {
        const std::uint32_t next = std::rotl(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = next;
    };
    for (int t = 0; t < 20; ++t) round((b & c) | (~b & d), 0x5A827999u, w[t]);
    for (int t = 20; t < 40; ++t) round(b ^ c ^ d, 0x6ED9EBA1u, w[t]);
    for (int t = 40; t < 60; ++t) round((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, w[t]);
    for (int t = 60; t < 80; ++t) round(b ^ c ^ d, 0xCA62C1D6u, w[t]);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

// Hashes message on from state, as if alreadyHashed bytes (whole blocks) came before it.
Sha1Digest finish(State h, std::span<const std::uint8_t> message, std::uint64_t alreadyHashed) {
    std::size_t whole = message.size() / kBlock * kBlock;
    for (std::size_t i = 0; i < whole; i += kBlock) compress(h, message.data() + i);
    std::uint8_t tail[2 * kBlock] = {};
    const std::size_t rest = message.size() - whole;
    // An empty message may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (rest) std::memcpy(tail, message.data() + whole, rest);
    tail[rest] = 0x80;
    // The tail needs the 0x80 byte and an 8-byte length: 55 remaining bytes just fit one block (55
    // + 9 = 64), 56 need a second.
    const std::size_t tailBlocks = rest + 1 + 8 > kBlock ? 2 : 1;
    // The length covers the blocks already in the state too; without alreadyHashed an HMAC would
    // come out wrong.
    const std::uint64_t bits = (alreadyHashed + message.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tailBlocks * kBlock - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t i = 0; i < tailBlocks; ++i) compress(h, tail + i * kBlock);
    Sha1Digest digest{};
    for (int i = 0; i < 5; ++i) putBigEndian32(digest.data() + 4 * i, h[i]);
    return digest;
}

// The two HMAC states after the padded key: everything an HMAC of this key
// shares, worked out once instead of once per message.
struct HmacKey {
    State inner = kInitial, outer = kInitial;
    explicit HmacKey(std::span<const std::uint8_t> key) {
        std::uint8_t padded[kBlock] = {};
        // A key longer than a block is replaced by its digest; a shorter one is filled up with
        // zeros. Exactly 64 bytes are used as they are.
        if (key.size() > kBlock) {
            const Sha1Digest hashed = sha1(key);
            std::memcpy(padded, hashed.data(), hashed.size());
        } else if (!key.empty()) {
            std::memcpy(padded, key.data(), key.size());
        }
        std::uint8_t pad[kBlock];
        for (std::size_t i = 0; i < kBlock; ++i) pad[i] = padded[i] ^ 0x36;
        compress(inner, pad);
        for (std::size_t i = 0; i < kBlock; ++i) pad[i] = padded[i] ^ 0x5C;
        compress(outer, pad);
    }
    // Both states already contain one pad block, hence kBlock as the length hashed so far. finish
    // takes the state by value, so one HmacKey serves any number of messages.
    Sha1Digest mac(std::span<const std::uint8_t> message) const {
        const Sha1Digest inside = finish(inner, message, kBlock);
        return finish(outer, inside, kBlock);
    }
};

// One block holding a 20-byte digest after a 64-byte key block, padded: the
// message of every PBKDF2 step after the first, a single compression each.
struct DigestBlock {
    std::uint8_t bytes[kBlock] = {};
    DigestBlock() {
        bytes[20] = 0x80;
        // 84 bytes are 672 bits, 0x02A0, so the last two bytes become 0x02 and 0xA0; the higher
        // length bytes stay zero.
        const std::uint64_t bits = (kBlock + 20) * 8;
        bytes[62] = static_cast<std::uint8_t>(bits >> 8);
        bytes[63] = static_cast<std::uint8_t>(bits);
    }
    // Overwrites only the first 20 bytes; the padding from the constructor stays valid, so one
    // block can be reused for every step.
    void set(const State& h) {
        for (int i = 0; i < 5; ++i) putBigEndian32(bytes + 4 * i, h[i]);
    }
};

}  // namespace

Sha1Digest sha1(std::span<const std::uint8_t> message) { return finish(kInitial, message, 0); }

Sha1Digest hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    return HmacKey(key).mac(message);
}

// Fills key in pieces of 20 bytes, each the XOR of a chain of iterations HMACs. A 32-byte key
// takes two pieces, and only 12 bytes of the second are used.
bool ownPbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                       std::span<std::uint8_t> key) {
    if (iterations < 1 || key.empty()) return false;
    const HmacKey hmac({reinterpret_cast<const std::uint8_t*>(password.data()), password.size()});
    std::vector<std::uint8_t> first(salt.begin(), salt.end());
    // Four bytes after the salt hold the piece's number, counted from 1 and rewritten in each
    // round of the outer loop.
    first.resize(salt.size() + 4);
    DigestBlock block;
    for (std::uint32_t index = 1, done = 0; done < key.size(); ++index) {
        putBigEndian32(first.data() + salt.size(), index);
        const Sha1Digest u1 = hmac.mac(first);
        State u{};
        for (int i = 0; i < 5; ++i) u[i] = bigEndian32(u1.data() + 4 * i);
        State sum = u;
        // The first HMAC is already in sum, so one iteration skips this loop. Each step is an HMAC
        // of the previous result u: one compression from the inner state, one from the outer. Both
        // start from copies, leaving hmac unchanged.
        for (int step = 1; step < iterations; ++step) {
            block.set(u);
            State h = hmac.inner;
            compress(h, block.bytes);
            block.set(h);
            u = hmac.outer;
            compress(u, block.bytes);
            for (int i = 0; i < 5; ++i) sum[i] ^= u[i];
        }
        std::uint8_t out[20];
        for (int i = 0; i < 5; ++i) putBigEndian32(out + 4 * i, sum[i]);
        const std::size_t take = std::min<std::size_t>(20, key.size() - done);
        std::memcpy(key.data() + done, out, take);
        done += static_cast<std::uint32_t>(take);
    }
    return true;
}

}  // namespace platform::crypto
