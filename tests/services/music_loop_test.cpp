// The composed music loop: its length, level, seam and file image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "services/music_loop.h"

namespace {

// Frame-to-frame jumps of one channel inside the loop, not across the seam.
std::vector<int> jumps(const music::Pcm& pcm, int channel) {
    std::vector<int> out;
    const auto& s = pcm.samples;
    // Begins at the second frame so that the sample one frame earlier exists. For stereo and
    // channel 1, i runs 3, 5, 7 and is compared with 1, 3, 5. A single frame gives an empty
    // result.
    for (std::size_t i = static_cast<std::size_t>(pcm.channels + channel); i < s.size(); i += static_cast<std::size_t>(pcm.channels))
        out.push_back(std::abs(s[i] - s[i - static_cast<std::size_t>(pcm.channels)]));
    return out;
}

// Reads four bytes with the lowest first, so 0x40 0x1f 0 0 gives 64 + 31 * 256 = 8000. The top
// byte is widened to unsigned before its shift, since a value of 128 or more would reach the sign
// bit of an int. The caller makes sure that at + 3 lies inside b.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(MusicLoop, LastsThirtyToSixtySecondsWithoutClippingAndJoinsItsStartSmoothly) {
    const music::Pcm pcm = music::composeLoop();
    ASSERT_EQ(pcm.sampleRate, 44100);
    ASSERT_EQ(pcm.channels, 2);
    // Samples are interleaved, so the seam check below picks the wrong channel if the last frame
    // is incomplete.
    ASSERT_EQ(pcm.samples.size() % 2, 0u);
    const double seconds = static_cast<double>(pcm.samples.size()) / 2 / pcm.sampleRate;
    EXPECT_GE(seconds, 30);
    EXPECT_LE(seconds, 60);

    // Loud enough to hear, never at full scale.
    const auto [low, high] = std::minmax_element(pcm.samples.begin(), pcm.samples.end());
    // The unary signs turn the 16-bit samples into int, so -32768 negates to 32768 without
    // overflow and both arguments of std::max have one type.
    EXPECT_GT(std::max(-*low, +*high), 16000);
    EXPECT_LT(std::max(-*low, +*high), 32767);

    // The jump from the last frame back to the first is no larger than the
    // ordinary step between neighbours inside the loop.
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<int> inside = jumps(pcm, channel);
        // Puts the 99th percentile in its place without a full sort; of 200 jumps that is index
        // 198. The largest hundredth is left out, so a few sharp attacks can't raise the limit for
        // the seam.
        std::nth_element(inside.begin(), inside.begin() + static_cast<long>(inside.size() * 99 / 100), inside.end());
        const int usual = inside[inside.size() * 99 / 100];
        const int seam = std::abs(pcm.samples[static_cast<std::size_t>(channel)] - pcm.samples[pcm.samples.size() - 2 + static_cast<std::size_t>(channel)]);
        EXPECT_LE(seam, usual) << "channel " << channel;
    }
}

TEST(MusicLoop, IsTheSameOnEveryRunAndLastsTheSameAtAnyRate) {
    const music::Pcm first = music::composeLoop(8000);
    const music::Pcm second = music::composeLoop(8000);
    EXPECT_EQ(first.samples, second.samples);
    // 48 seconds of 8000 stereo frames make 768000 samples.
    EXPECT_EQ(first.samples.size(), 48u * 8000 * 2);
    EXPECT_THROW(music::composeLoop(0), std::invalid_argument);
}

TEST(MusicLoop, WavFileImageCarriesTheSamplesBehindAPcmHeader) {
    music::Pcm pcm;
    pcm.sampleRate = 8000;
    // Two stereo frames at 2 bytes a sample, so 8 bytes follow the 44-byte header. The channel
    // count is left at its default, which the header check below expects to be 2.
    pcm.samples = {1, -1, 32767, -32767};
    const auto wav = music::wavFile(pcm);
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 52 - 8 = 44.
    EXPECT_EQ(u32At(wav, 4), 36u + 8u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[20], 1);  // PCM
    EXPECT_EQ(wav[22], 2);  // channels
    EXPECT_EQ(u32At(wav, 24), 8000u);
    EXPECT_EQ(u32At(wav, 28), 8000u * 4);
    EXPECT_EQ(wav[32], 4);   // bytes a frame
    EXPECT_EQ(wav[34], 16);  // bits a sample
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32At(wav, 40), 8u);
    const std::vector<std::uint8_t> data(wav.begin() + 44, wav.end());
    // Samples are stored low byte first in two's complement: -32767 is 0x8001 and becomes 0x01,
    // 0x80.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x01, 0x00, 0xff, 0xff, 0xff, 0x7f, 0x01, 0x80}));
}

TEST(MusicLoop, TheGameWritesItAsAWavFile) {
    // The process id keeps test processes that run at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() / ("pfand-music-" + std::to_string(::getpid()) + ".wav");
    const std::string command = std::string("'") + PFAND_BINARY + "' --write-music '" + file.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    // The two sides come from different processes, so this holds only while composing gives the
    // same samples on each run.
    EXPECT_EQ(written, music::wavFile(music::composeLoop()));
}

}  // namespace
