#pragma once
// The game's background music, composed here rather than shipped as a
// recording: a calm 48-second loop in C major at 80 beats a minute (melody
// over soft chords and a bass line), rendered on demand. The same samples
// come out on every run; the loop is exactly periodic, so played back to back
// it has no seam to click at (what rings past the loop point is carried over
// into its start, as it would sound when the loop repeats).
#include <cstdint>
#include <vector>

namespace music {

struct Pcm {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples;  // interleaved, left first
};

// sampleRate from 8000 to 192000; anything else throws std::invalid_argument.
Pcm composeLoop(int sampleRate = 44100);

// A RIFF/WAVE file image (16-bit PCM) of pcm.
std::vector<std::uint8_t> wavFile(const Pcm& pcm);

}  // namespace music
