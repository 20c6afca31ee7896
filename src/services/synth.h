#pragma once
// The game's sound generator, shared by the music loop and the sound effects
// so that both sound like one game: tones of a few partials under smooth
// envelopes, mixed in stereo and scaled to 16-bit samples. The same samples
// come out on every run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

// MIDI note number to hertz, 69 being A at 440 Hz.
double frequency(int key);

struct Partial {
    double ratio;      // of the fundamental
    float amplitude;
    float decayRate;   // per second; 0 holds
};

// One sound: partials under an envelope that rises, holds or decays, and
// fades to silence after the note's end. Every envelope starts and ends at
// zero, so no note clicks in or out.
struct Voice {
    std::vector<Partial> partials;
    double attack;    // s, raised-cosine rise
    double release;   // s after the note's end, raised-cosine fall
    float left, right;
};

// A sine table read with a 32-bit phase: cheap, and the same on every run.
class SineTable {
public:
    SineTable();
    float operator()(std::uint32_t phase) const {
        const std::uint32_t index = phase >> kFractionBits;
        const float fraction = static_cast<float>(phase & kFractionMask) * (1.0f / static_cast<float>(kFractionMask + 1));
        return table_[index] + (table_[index + 1] - table_[index]) * fraction;
    }

private:
    static constexpr std::size_t kSize = 4096;
    static constexpr int kFractionBits = 20;  // 32 - log2(kSize)
    static constexpr std::uint32_t kFractionMask = (1u << kFractionBits) - 1;
    std::array<float, kSize + 1> table_{};
};

// A stereo buffer of frames that notes are added into.
class Mix {
public:
    Mix(int sampleRate, std::size_t frames) : rate_(sampleRate), left_(frames), right_(frames) {}

    // Adds a note starting at second start; what rings past the buffer's end
    // wraps into its start (a loop is then exactly periodic; a sound that
    // must not wrap gets a buffer long enough for its last release).
    void add(const Voice& voice, double start, double length, double hz, float gain);

    // Scales to a peak of peakLevel and converts to interleaved 16-bit samples.
    std::vector<std::int16_t> toPcm(float peakLevel) const;

    // toPcm in pieces, for a caller that spreads the work: the loudest sample
    // of frames [begin, end), then those frames converted at the scale
    // peakLevel / (the loudest of all) into out (two samples a frame).
    std::size_t frames() const { return left_.size(); }
    float peak(std::size_t begin, std::size_t end) const;
    static float scaleFor(float peakLevel, float peak) { return peak > 0 ? peakLevel / peak : 0; }
    void convert(float scale, std::size_t begin, std::size_t end, std::vector<std::int16_t>& out) const;

private:
    struct Tone {
        std::uint32_t step, phase;
        float level, decayPerFrame;
        std::size_t at;  // the next frame it sounds in
    };

    static std::uint32_t phaseStep(double cyclesPerFrame);

    // count frames of tone under the raised-cosine shape of ramp(x), x from 0 to 1:
    // x -> sin^2(pi/2 x) read from the sine table, so no cosine per frame.
    template <class Ramp>
    void render(Tone& tone, std::size_t count, const Voice& voice, Ramp ramp);

    int rate_;
    SineTable sine_;
    std::vector<float> left_, right_;
};

}  // namespace music
