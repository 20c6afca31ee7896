#pragma once
// The game's background music, composed here rather than shipped as a
// recording: a calm 48-second loop in C major at 80 beats a minute (melody
// over soft chords and a bass line), rendered on demand. The same samples
// come out on every run; the loop is exactly periodic, so played back to back
// it has no seam to click at (what rings past the loop point is carried over
// into its start, as it would sound when the loop repeats).
#include <cstdint>
#include <memory>
#include <vector>

namespace music {

struct Pcm {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples;  // interleaved, left first
};

// sampleRate from 8000 to 192000; anything else throws std::invalid_argument.
Pcm composeLoop(int sampleRate = 44100);

// The same loop composed a piece at a time (the buffer, one note, or a stretch
// of the final scaling, each a few milliseconds at most), so that a game can
// spread the work over its frames instead of making its start wait for it.
class LoopComposer {
public:
    explicit LoopComposer(int sampleRate = 44100);  // throws as composeLoop does
    ~LoopComposer();
    LoopComposer(const LoopComposer&) = delete;
    LoopComposer& operator=(const LoopComposer&) = delete;

    // Does the next piece; true once the loop is whole.
    bool step();
    bool done() const;
    // The loop, once done: composeLoop's samples exactly.
    Pcm take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A RIFF/WAVE file image (16-bit PCM) of pcm.
std::vector<std::uint8_t> wavFile(const Pcm& pcm);

}  // namespace music
