#pragma once
// The state of the platform services, for `print`, so scripts can check
// what the player would hear and see without a window:
//   MusicScript.Audioplayer  playing=true volume=0.25 muted=false
//   Adverts                  the advert service: ready placements, what shows
//   Toasts                   the toasts posted since the last print, one a line:
//                            "2", "  unlock: Newspapers: the job is open", ...
//   GameServices             the game services: signed in, what waits to be sent
//   Sounds                   the effects' volume and mute, and those played since
//                            the last print: "volume=0.5 muted=false played=coin,level_up"
#include <optional>
#include <string>
#include <string_view>

namespace headless {

// The state of the service called name, or nothing when no service has that name.
std::optional<std::string> serviceState(std::string_view name);

}  // namespace headless
