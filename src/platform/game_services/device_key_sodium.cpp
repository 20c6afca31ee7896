// Ed25519 with libsodium: the key pair, signatures, and wiping the secret.
#include <sodium.h>

#include "platform/game_services/device_key.h"

namespace platform {

namespace {
// sodium_init() gives 0 the first time, 1 when already initialised and -1 on failure, so both
// non-negative results count. The static keeps the first result for the whole run.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& bytes) {
    // sodium_bin2hex also writes a terminating null: 32 bytes need room for 65 characters, and
    // pop_back leaves the 64 digits.
    std::string text(N * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes.data(), N);
    text.pop_back();
    return text;
}
}  // namespace

std::optional<DeviceKey> DeviceKey::generate() {
    if (!sodiumReady()) return std::nullopt;
    DeviceKey key;
    if (crypto_sign_keypair(key.public_.data(), key.secret_.data()) != 0) return std::nullopt;
    return key;
}

std::optional<DeviceKey> DeviceKey::fromSecret(std::string_view secret) {
    if (!sodiumReady()) return std::nullopt;
    DeviceKey key;
    std::size_t length = 0;
    // The 64 secret bytes must come as exactly 128 hex digits; a wrong size, a character that is
    // no hex digit or a short result yields no key.
    if (secret.size() != key.secret_.size() * 2 ||
        sodium_hex2bin(key.secret_.data(), key.secret_.size(), secret.data(), secret.size(), nullptr, &length, nullptr) != 0 ||
        length != key.secret_.size())
        return std::nullopt;
    // The secret key holds its public half: check that it is one.
    if (crypto_sign_ed25519_sk_to_pk(key.public_.data(), key.secret_.data()) != 0) return std::nullopt;
    return key;
}

// sodium_memzero is used because a plain memset before the object's end may be optimised away.
// Each copy of a key wipes its own bytes.
DeviceKey::~DeviceKey() { sodium_memzero(secret_.data(), secret_.size()); }

std::string DeviceKey::publicHex() const { return hex(public_); }

std::string DeviceKey::signHex(std::string_view message) const {
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_.data());
    return hex(signature);
}

std::string DeviceKey::secret() const { return hex(secret_); }

std::string signInMessage(std::string_view challengeHex) {
    return "pfand-services/v1 sign-in " + std::string(challengeHex);
}

}  // namespace platform
