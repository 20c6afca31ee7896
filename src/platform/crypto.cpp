/*
 * Gives key derivation, hashing and random bytes one set of signatures with two sets of bodies,
 * picked at compile time by __EMSCRIPTEN__. A build compiles just one branch, so a changed
 * signature must be changed in both. The functions keep no state of their own here and need no
 * order of calls.
 */
#include "platform/crypto.h"

#ifdef __EMSCRIPTEN__
#include <unistd.h>  // getentropy: the browser's crypto.getRandomValues

#include "platform/own_sha256.h"
#include "platform/pbkdf2_sha1.h"
#else
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

namespace platform::crypto {

#ifdef __EMSCRIPTEN__

bool pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                    std::span<std::uint8_t> key) {
    return ownPbkdf2HmacSha1(password, salt, iterations, key);
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) { return ownSha256(bytes); }

bool secureRandom(std::span<std::uint8_t> bytes) {
    // getentropy hands out at most 256 bytes a call.
    for (std::size_t done = 0; done < bytes.size();) {
        // A request for 600 bytes is filled as 256, 256 and 88; an empty span skips the loop and
        // succeeds.
        const std::size_t part = std::min<std::size_t>(256, bytes.size() - done);
        // Parts filled before a failure stay in the buffer, so its content counts only when true
        // is returned.
        if (::getentropy(bytes.data() + done, part) != 0) return false;
        done += part;
    }
    return true;
}

#else

bool pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                    std::span<std::uint8_t> key) {
    return PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                                  static_cast<int>(salt.size()), iterations, static_cast<int>(key.size()),
                                  key.data()) == 1;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

bool secureRandom(std::span<std::uint8_t> bytes) {
    return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

#endif

}  // namespace platform::crypto
