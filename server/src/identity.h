#pragma once
// The cryptography of players without accounts (libsodium): Ed25519 keys and
// signatures, random challenges, tokens and codes, and the hashes that are all
// the store ever keeps of a token or a code.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pfs {

// Must be called once before any other function here; false if libsodium cannot start.
bool initIdentity();

using PublicKey = std::array<unsigned char, 32>;

std::string hexText(const unsigned char* data, std::size_t size);
// Lowercase or uppercase hex of exactly `size` bytes.
bool parseHex(std::string_view text, unsigned char* out, std::size_t size);

// 64 hex digits that are a valid Ed25519 point (not a small-order one).
std::optional<PublicKey> parsePublicKey(std::string_view hex);

// 32 random bytes as 64 hex digits.
std::string newChallenge();
// The text a client signs to sign in.
std::string signInMessage(std::string_view challengeHex);
bool verifySignInSignature(const PublicKey& key, std::string_view challengeHex, std::string_view signatureHex);

// SHA-256 of the text, as 64 hex digits: what the store keeps of tokens and codes.
std::string secretHash(std::string_view secret);

// "<player id>.<43 characters of base64url>": the id lets the store find the
// token beside the player's other data.
std::string newToken(std::int64_t playerId);
// The player id a well-formed token names; none for anything else.
std::optional<std::int64_t> tokenPlayer(std::string_view token);

// Codes for people: an alphabet without look-alikes, grouped by dashes.
inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTVWXYZ";
std::string newCode(std::size_t characters);  // "K7QM-2XPA" for 8
// Uppercase, dashes and spaces dropped; none when a character is outside the alphabet.
std::optional<std::string> normalizeCode(std::string_view code, std::size_t characters);

}  // namespace pfs
