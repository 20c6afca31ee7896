/*
 * Maps sounds to names and back, and owns the process's one effects object. Installing another
 * destroys the previous one, so a reference from soundEffects must not be kept across
 * setSoundEffects. The headless kind records each play, and takeUnprinted returns what was added
 * since its last call.
 */
#include "platform/sound_effects.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Indexed by the enum's value, so the order must match Sound.
constexpr std::array<std::string_view, kAllSounds.size()> kNames{"tap",     "coin",   "level_up", "purchase",
                                                                 "refused", "unlock", "death"};

std::unique_ptr<SoundEffects>& installed() {
    static std::unique_ptr<SoundEffects> instance = std::make_unique<HeadlessSoundEffects>();
    return instance;
}
}  // namespace

std::string_view soundName(Sound sound) { return kNames[static_cast<std::size_t>(sound)]; }

std::optional<Sound> soundFromName(std::string_view name) {
    for (Sound sound : kAllSounds)
        if (soundName(sound) == name) return sound;
    return std::nullopt;
}

void HeadlessSoundEffects::play(Sound sound) {
    // A long session keeps only the recent ones.
    if (played_.size() >= kKept) {
        const std::size_t drop = kKept / 2;
        played_.erase(played_.begin(), played_.begin() + static_cast<std::ptrdiff_t>(drop));
        // printed_ is an index into played_ and moves with the erased front: after 512 are
        // dropped, 700 becomes 188, and 300 becomes 0.
        printed_ = printed_ > drop ? printed_ - drop : 0;
    }
    played_.push_back(sound);
}

// NaN is tested first because clamp would pass it through.
void HeadlessSoundEffects::setVolume(float volume) { volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

std::vector<Sound> HeadlessSoundEffects::takeUnprinted() {
    std::vector<Sound> fresh(played_.begin() + static_cast<std::ptrdiff_t>(printed_), played_.end());
    printed_ = played_.size();
    return fresh;
}

SoundEffects& soundEffects() { return *installed(); }

void setSoundEffects(std::unique_ptr<SoundEffects> effects) {
    installed() = effects ? std::move(effects) : std::make_unique<HeadlessSoundEffects>();
}

}  // namespace platform
