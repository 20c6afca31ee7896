// The window's sound effects on SDL2_mixer, on SDL's dummy sound device: they
// play on the device the music opened, on channels the music never gives up,
// and keep the game's state without a device.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>

#include "sdl_music_player.h"
#include "sdl_sound_effects.h"

namespace {

desktop::MusicSamples shortLoop() {
    desktop::MusicSamples samples;
    samples.rate = 22050;
    for (int i = 0; i < 2205; ++i) {
        const auto value = static_cast<std::int16_t>(8000 * std::sin(i * 0.1));
        samples.interleaved.insert(samples.interleaved.end(), {value, value});
    }
    return samples;
}

TEST(SdlSoundEffects, PlayOnTheirOwnChannelsBesideTheMusic) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    desktop::SdlMusicPlayer music(shortLoop());
    ASSERT_TRUE(music.audible()) << SDL_GetError();
    desktop::SdlSoundEffects effects;
    ASSERT_TRUE(effects.audible()) << Mix_GetError();
    music.setVolume(1);
    music.play();
    effects.setVolume(0.5f);
    for (int i = 0; i < 10; ++i) effects.play(platform::Sound::coin);  // more than its channels: the rest are dropped
    EXPECT_EQ(Mix_Playing(-1), desktop::SdlSoundEffects::kMusicChannels - 1 + desktop::SdlSoundEffects::kEffectChannels);
    // The music restarts on its other channel, never one an effect holds.
    music.play();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_GE(Mix_Playing(0) + Mix_Playing(1), 1);
    effects.setMute(true);
    effects.play(platform::Sound::death);
    effects.setVolume(std::nanf(""));
    effects.play(platform::Sound::death);
}

TEST(SdlSoundEffects, WithoutADeviceTheyStaySilent) {
    desktop::SdlSoundEffects effects;
    EXPECT_FALSE(effects.audible());
    effects.setVolume(1);
    effects.play(platform::Sound::tap);
}

}  // namespace
