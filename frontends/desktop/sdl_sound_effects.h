#pragma once
// The game window's sound effects: the game's own effects (composed at start
// with the music's generator) played through SDL2_mixer on channels of their
// own, beside the music's two. It plays on the audio device the music player
// opened; without one it keeps the game's state and stays silent.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/sound_effects.h"

struct Mix_Chunk;

namespace desktop {

class SdlSoundEffects final : public platform::SoundEffects {
public:
    // The mixer must already be open (the music player opens it).
    SdlSoundEffects();
    ~SdlSoundEffects() override;
    SdlSoundEffects(const SdlSoundEffects&) = delete;
    SdlSoundEffects& operator=(const SdlSoundEffects&) = delete;

    void play(platform::Sound sound) override;
    void setVolume(float volume) override;
    void setMute(bool muted) override;

    // Whether sound really comes out (the mixer open and every effect loaded).
    bool audible() const { return audible_; }
    // The channels the music leaves to the effects; more at once are dropped.
    static constexpr int kMusicChannels = 2;
    static constexpr int kEffectChannels = 4;

private:
    void applyVolume();

    std::array<std::vector<std::int16_t>, platform::kAllSounds.size()> samples_;
    std::array<Mix_Chunk*, platform::kAllSounds.size()> chunks_{};
    bool audible_ = false;
    float volume_ = 0;
    bool muted_ = false;
    int appliedVolume_ = -1;
};

}  // namespace desktop
