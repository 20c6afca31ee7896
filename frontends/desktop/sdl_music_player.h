#pragma once
// The game window's music player: SDL2_mixer playing the game's own music loop
// (16-bit samples made in code), looping, with short ramps at play and stop.
// Without an audio device, or without samples, it keeps the game's state and
// stays silent.
#include <cstdint>
#include <vector>

#include "platform/music_player.h"

struct Mix_Chunk;

namespace desktop {

struct MusicSamples {
    int rate = 44100;
    int channels = 2;
    std::vector<std::int16_t> interleaved;
};

class SdlMusicPlayer final : public platform::MusicPlayer {
public:
    explicit SdlMusicPlayer(MusicSamples samples);
    // Opens the device for samples of this rate and channel count that come
    // later (setSamples): the game can start while its music is still being
    // composed. Until they come it keeps the game's state silently.
    SdlMusicPlayer(int rate, int channels);
    ~SdlMusicPlayer() override;
    SdlMusicPlayer(const SdlMusicPlayer&) = delete;
    SdlMusicPlayer& operator=(const SdlMusicPlayer&) = delete;

    void setVolume(float volume) override;
    void setMute(bool muted) override;
    bool isPlaying() const override { return playing_; }
    void play() override;
    void stop() override;

    // Whether sound really comes out (a device opened and samples given).
    bool audible() const { return chunk_ != nullptr; }
    bool deviceOpen() const { return deviceOpen_; }
    // The loop for a player opened without one, in the format it was opened
    // for; when the game is playing music already, it starts from its beginning.
    void setSamples(MusicSamples samples);

private:
    void openDevice(int rate, int channels);
    void applyVolume();
    int mixerVolume() const;

    // Long enough to hide the step at the loop's start, too short to hear as a fade.
    static constexpr int kRampMs = 15;

    MusicSamples samples_;
    Mix_Chunk* chunk_ = nullptr;
    bool deviceOpen_ = false;
    int channel_ = -1;
    int appliedVolume_ = -1;
    float volume_ = 0;
    bool muted_ = false;
    bool playing_ = false;
};

}  // namespace desktop
