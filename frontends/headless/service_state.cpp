#include "service_state.h"

#include "platform/advert_service.h"
#include "platform/music_player.h"
#include "services/MusicScript.h"
#include "value_text.h"

namespace headless {

namespace {
std::string musicState() {
    platform::MusicPlayer& player = MusicScript::Audioplayer ? *MusicScript::Audioplayer : platform::musicPlayer();
    std::string text = std::string("playing=") + (player.isPlaying() ? "true" : "false");
    // Only the headless player can tell what it was given.
    if (auto* headless = dynamic_cast<platform::HeadlessMusicPlayer*>(&player)) {
        float volume = headless->volume();
        text += " volume=" + valueText(platform::ValueRef(&volume));
        text += std::string(" muted=") + (headless->muted() ? "true" : "false");
    }
    return text;
}
}  // namespace

std::optional<std::string> serviceState(std::string_view name) {
    if (name == "MusicScript.Audioplayer") return musicState();
    if (name == "Adverts") return platform::advertService().describeState();
    return std::nullopt;
}

}  // namespace headless
