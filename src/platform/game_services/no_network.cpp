// A build without a way to the server or of signing (the browser until it
// brings its fetch transport and libsodium): the online provider finds neither,
// and the device's game services stay the local ones.
#include "platform/game_services/device_key.h"
#include "platform/game_services/http_transport.h"

namespace platform {

std::unique_ptr<HttpTransport> makeHttpTransport(const ServerAddress&) { return nullptr; }

std::optional<DeviceKey> DeviceKey::generate() { return std::nullopt; }
std::optional<DeviceKey> DeviceKey::fromSecret(std::string_view) { return std::nullopt; }
DeviceKey::~DeviceKey() { secret_.fill(0); }
std::string DeviceKey::publicHex() const { return {}; }
std::string DeviceKey::signHex(std::string_view) const { return {}; }
std::string DeviceKey::secret() const { return {}; }
std::string signInMessage(std::string_view challengeHex) { return "pfand-services/v1 sign-in " + std::string(challengeHex); }

}  // namespace platform
