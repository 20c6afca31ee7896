#pragma once
// Our own SHA-1, HMAC-SHA1 and PBKDF2-HMAC-SHA1 (FIPS 180-4, RFC 2104, RFC 8018)
// for the browser build, which has no OpenSSL. Built everywhere, so that the
// native tests compare it with OpenSSL on the standard vectors and random cases.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform::crypto {

using Sha1Digest = std::array<std::uint8_t, 20>;

Sha1Digest sha1(std::span<const std::uint8_t> message);
Sha1Digest hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);
// False for a non-positive iteration count or an empty key to fill.
bool ownPbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                       std::span<std::uint8_t> key);

}  // namespace platform::crypto
