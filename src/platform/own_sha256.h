#pragma once
// Our own SHA-256 (FIPS 180-4) for the browser build, which has no OpenSSL;
// built everywhere so that the native tests compare it with OpenSSL's.
#include <array>
#include <cstdint>
#include <span>

namespace platform::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest ownSha256(std::span<const std::uint8_t> message);

}  // namespace platform::crypto
