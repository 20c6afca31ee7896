// The window's music player on SDL2_mixer, on SDL's dummy sound device so no
// sound card is needed: it plays a loop it is given and keeps the game's state
// without one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "sdl_music_player.h"

namespace {

desktop::MusicSamples shortLoop() {
    desktop::MusicSamples samples;
    samples.rate = 22050;
    samples.channels = 2;
    for (int i = 0; i < 2205; ++i) {
        const auto value = static_cast<std::int16_t>(8000 * std::sin(i * 0.1));
        samples.interleaved.insert(samples.interleaved.end(), {value, value});
    }
    return samples;
}

TEST(SdlMusicPlayer, PlaysTheLoopItIsGiven) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    desktop::SdlMusicPlayer player(shortLoop());
    ASSERT_TRUE(player.audible()) << SDL_GetError();
    EXPECT_FALSE(player.isPlaying());
    player.setVolume(0.5f);
    player.play();
    EXPECT_TRUE(player.isPlaying());
    player.setMute(true);
    EXPECT_TRUE(player.isPlaying()) << "muting is not stopping";
    player.play();  // the music button: from the beginning again
    EXPECT_TRUE(player.isPlaying());
    player.stop();
    EXPECT_FALSE(player.isPlaying());
}

TEST(SdlMusicPlayer, WithoutALoopItKeepsTheStateSilently) {
    desktop::SdlMusicPlayer player({});
    EXPECT_FALSE(player.audible());
    player.setVolume(std::nanf(""));
    player.play();
    EXPECT_TRUE(player.isPlaying());
    player.stop();
    EXPECT_FALSE(player.isPlaying());
}

}  // namespace
