/*
 * Makes and checks the keys, signatures, tokens and codes that identify a player, as text outside
 * and bytes inside. For a sign-in, newChallenge gives the random part, signInMessage wraps it, and
 * verifySignInSignature checks the signature over that text with a key from parsePublicKey.
 * tokenPlayer and normalizeCode look only at the form of their input, not at whether it was ever
 * issued.
 */
#include "identity.h"

#include <sodium.h>

#include <charconv>

namespace pfs {

// sodium_init returns 1 when it has already run, so a repeated call succeeds as well.
bool initIdentity() { return sodium_init() >= 0; }

std::string hexText(const unsigned char* data, std::size_t size) {
    // sodium_bin2hex also writes a terminating zero: the buffer has room for it and pop_back
    // removes it.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

bool parseHex(std::string_view text, unsigned char* out, std::size_t size) {
    if (text.size() != size * 2) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    std::size_t written = 0;
    return sodium_hex2bin(out, size, text.data(), text.size(), nullptr, &written, nullptr) == 0 && written == size;
}

std::optional<PublicKey> parsePublicKey(std::string_view hex) {
    PublicKey key{};
    if (!parseHex(hex, key.data(), key.size())) return std::nullopt;
    // A point of small order (or not on the curve) would let any signature pass for some messages.
    if (crypto_core_ed25519_is_valid_point(key.data()) != 1) return std::nullopt;
    return key;
}

std::string newChallenge() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return hexText(bytes, sizeof bytes);
}

std::string signInMessage(std::string_view challengeHex) {
    // Clients must sign exactly these bytes, so changing the prefix makes their signatures fail.
    return "pfand-services/v1 sign-in " + std::string(challengeHex);
}

bool verifySignInSignature(const PublicKey& key, std::string_view challengeHex, std::string_view signatureHex) {
    unsigned char signature[crypto_sign_BYTES];
    if (!parseHex(signatureHex, signature, sizeof signature)) return false;
    const std::string message = signInMessage(challengeHex);
    return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

std::string secretHash(std::string_view secret) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    // The hash depends on the exact text: "K7QM-2XPA" and "K7QM2XPA" differ, so a code must be in
    // the same form whenever it is hashed.
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    return hexText(digest, sizeof digest);
}

std::string newToken(std::int64_t playerId) {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes become 43 characters without padding, plus a zero; tokenPlayer demands that same
    // 43.
    char encoded[64];
    sodium_bin2base64(encoded, sizeof encoded, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::to_string(playerId) + "." + encoded;
}

std::optional<std::int64_t> tokenPlayer(std::string_view token) {
    if (token.size() > 200) return std::nullopt;
    const auto dot = token.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 19) return std::nullopt;
    const std::string_view secret = token.substr(dot + 1);
    if (secret.size() != 43) return std::nullopt;
    for (char c : secret)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return std::nullopt;
    std::int64_t id = 0;
    const char* begin = token.data();
    auto [end, error] = std::from_chars(begin, begin + dot, id);
    // An id of 19 digits can still overflow, which from_chars reports. Refusing a leading zero
    // leaves one spelling per id.
    if (error != std::errc() || end != begin + dot || id <= 0 || token.front() == '0') return std::nullopt;
    return id;
}

std::string newCode(std::size_t characters) {
    std::string code;
    for (std::size_t i = 0; i < characters; ++i) {
        if (i > 0 && i % 4 == 0) code += '-';
        // randombytes_uniform picks evenly; a random byte modulo 30 would favour the first 16
        // characters.
        code += kCodeAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kCodeAlphabet.size()))];
    }
    return code;
}

std::optional<std::string> normalizeCode(std::string_view code, std::size_t characters) {
    // Leaves room for separators: 8 characters allow 16, and the dashed form takes 9.
    if (code.size() > characters * 2) return std::nullopt;
    std::string out;
    for (char c : code) {
        if (c == '-' || c == ' ') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (kCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
        out += c;
    }
    if (out.size() != characters) return std::nullopt;
    return out;
}

}  // namespace pfs
