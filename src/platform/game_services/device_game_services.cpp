// The provider of this device: the local one, or the online one when the
// setting game_services_url names a server.
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/game_services/online_game_services.h"
#include "platform/game_services/sqlite_game_services.h"
#include "platform/settings.h"

namespace platform {

std::unique_ptr<GameServices> makeDeviceGameServices(std::shared_ptr<SecretStore> secrets) {
    const auto folder = dataDir() / "game-services";
    const std::string url = settings().textOr("game_services_url", "");
    if (!url.empty()) {
        const ParsedAddress parsed = parseServerAddress(url);
        auto transport = parsed.address ? makeHttpTransport(*parsed.address) : nullptr;
        if (transport && DeviceKey::generate()) {
            // The game gives the player's name once its scene starts (setPlayerName);
            // a new player signed in before that is named by the server.
            return std::make_unique<OnlineGameServices>(OnlineGameServices::Options{
                *parsed.address, folder / "online.sqlite", "", std::move(transport), std::move(secrets), nullptr});
        }
        log::warning("game services: " + (parsed.address ? std::string("this build cannot reach a server") : parsed.problem) +
                     "; the game services stay on this device");
    }
    return std::make_unique<SqliteGameServices>(SqliteGameServices::Options{folder / "local.sqlite", kProvisionalPlayerName, nullptr});
}

}  // namespace platform
