#include "platform/music_player.h"

#include <algorithm>
#include <cmath>

namespace platform {

void HeadlessMusicPlayer::setVolume(float volume) {
    // A NaN from an edited save would otherwise stick; it plays as silence.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void HeadlessMusicPlayer::play() {
    playing_ = true;
    ++starts_;
}

namespace {
std::unique_ptr<MusicPlayer>& installed() {
    static std::unique_ptr<MusicPlayer> instance = std::make_unique<HeadlessMusicPlayer>();
    return instance;
}
}  // namespace

MusicPlayer& musicPlayer() { return *installed(); }

void setMusicPlayer(std::unique_ptr<MusicPlayer> player) {
    installed() = player ? std::move(player) : std::make_unique<HeadlessMusicPlayer>();
}

}  // namespace platform
