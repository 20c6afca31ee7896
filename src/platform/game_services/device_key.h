#pragma once
// The key that signs this installation in to the online game services: an
// Ed25519 key pair made once per installation (libsodium). The server keeps only
// the public half; the secret half never leaves the device, is never logged or
// shown, and is kept by the secret store (secret_store.h) in its protected form.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DeviceKey {
public:
    // A fresh key pair from the system's random source; nothing when this build cannot make one.
    static std::optional<DeviceKey> generate();
    // The key kept earlier (its secret, as secret() gave it); nothing when it is not one.
    static std::optional<DeviceKey> fromSecret(std::string_view secret);

    DeviceKey(const DeviceKey&) = default;
    DeviceKey& operator=(const DeviceKey&) = default;
    // The secret is wiped when the key goes.
    ~DeviceKey();

    // 64 lower-case hex digits, as the server names keys.
    std::string publicHex() const;
    // The detached signature of message, 128 lower-case hex digits.
    std::string signHex(std::string_view message) const;
    // The secret half in the form fromSecret takes, for the secret store only.
    std::string secret() const;

private:
    DeviceKey() = default;

    std::array<std::uint8_t, 32> public_{};
    std::array<std::uint8_t, 64> secret_{};
};

// The text a sign-in signs: "pfand-services/v1 sign-in <challenge>".
std::string signInMessage(std::string_view challengeHex);

}  // namespace platform
