/*
 * Answers a service name with one text that describes the state of that service. serviceState
 * picks by exact name: the music, toast and sound texts are put together here, while adverts and
 * game services describe themselves. Asking for toasts or sounds takes what was waiting to be
 * printed, so asking twice in a row gives "none" for them the second time unless something new
 * arrived.
 */
#include "service_state.h"

#include "platform/advert_service.h"
#include "platform/game_services/game_services.h"
#include "platform/localized_text.h"
#include "platform/music_player.h"
#include "platform/toasts.h"
#include "platform/sound_effects.h"
#include "services/MusicScript.h"
#include "value_text.h"

namespace headless {

namespace {
std::string musicState() {
    // The script's own player wins when it is set; otherwise the platform's player answers.
    platform::MusicPlayer& player = MusicScript::Audioplayer ? *MusicScript::Audioplayer : platform::musicPlayer();
    std::string text = std::string("playing=") + (player.isPlaying() ? "true" : "false");
    // Only the headless player can tell what it was given.
    if (auto* headless = dynamic_cast<platform::HeadlessMusicPlayer*>(&player)) {
        // ValueRef holds a pointer, so the volume needs a named local to point at.
        float volume = headless->volume();
        text += " volume=" + valueText(platform::ValueRef(&volume));
        text += std::string(" muted=") + (headless->muted() ? "true" : "false");
    }
    return text;
}

// The toasts posted since the last print, in the language in force now.
std::string toastsState() {
    const auto posted = platform::toasts().takeUnprinted();
    if (posted.empty()) return "none";
    std::string text = std::to_string(posted.size());
    for (const auto& toast : posted)
        text += "\n  " + std::string(platform::toastKindName(toast.kind)) + ": " + platform::localizedText(toast.key, toast.args);
    return text;
}

// The effects played since the last print, their volume and mute.
std::string soundsState() {
    // The cast gives null for any other kind of sound effects, which then has no volume or list to
    // show here.
    auto* headless = dynamic_cast<platform::HeadlessSoundEffects*>(&platform::soundEffects());
    if (!headless) return "played by the window";
    float volume = headless->volume();
    std::string text = "volume=" + valueText(platform::ValueRef(&volume)) + " muted=" + (headless->muted() ? "true" : "false");
    text += " played=";
    const auto played = headless->takeUnprinted();
    if (played.empty()) text += "none";
    for (std::size_t i = 0; i < played.size(); ++i) text += (i ? "," : "") + std::string(platform::soundName(played[i]));
    return text;
}
}  // namespace

std::optional<std::string> serviceState(std::string_view name) {
    if (name == "MusicScript.Audioplayer") return musicState();
    if (name == "Adverts") return platform::advertService().describeState();
    if (name == "Toasts") return toastsState();
    if (name == "GameServices") return platform::gameServices().describeState();
    if (name == "Sounds") return soundsState();
    return std::nullopt;
}

}  // namespace headless
