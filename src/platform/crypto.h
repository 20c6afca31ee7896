#pragma once
// The cryptography seam: the key derivation and the random source of the save
// files. The desktop uses OpenSSL's libcrypto; the browser, which has no
// OpenSSL, our own PBKDF2-HMAC-SHA1 (pbkdf2_sha1.h, checked byte for byte
// against OpenSSL) and the browser's random source.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform::crypto {

// PBKDF2 with HMAC-SHA1 (RFC 8018) filling key; false when it cannot be derived.
bool pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                    std::span<std::uint8_t> key);

// The SHA-256 digest of bytes (FIPS 180-4).
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);

// Bytes from the system's cryptographically secure random source; false when it fails.
bool secureRandom(std::span<std::uint8_t> bytes);

}  // namespace platform::crypto
