/*
 * Renders notes as sums of sine partials into a stereo float buffer and turns that buffer into
 * 16-bit samples. Mix::add converts a note's times to frames and sends each partial through render
 * three times; the Tone passed along carries phase, level and write position across the joins, so
 * the order of those calls matters. Phases are 32-bit fractions of a cycle, with 2^32 as one full
 * turn. toPcm needs the finished mix, because its scale comes from the peak.
 */
#include "services/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace music {

double frequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

SineTable::SineTable() {
    // One entry more than kSize, so that interpolating from the last index, 4095, can read entry
    // 4096 without a wrap test.
    for (std::size_t i = 0; i <= kSize; ++i)
        table_[i] = static_cast<float>(std::sin(2 * std::numbers::pi * static_cast<double>(i) / kSize));
}

std::uint32_t Mix::phaseStep(double cyclesPerFrame) {
    return static_cast<std::uint32_t>(std::llround(cyclesPerFrame * 4294967296.0));
}

void Mix::add(const Voice& voice, double start, double length, double hz, float gain) {
    const std::size_t frames = left_.size();
    const auto first = static_cast<std::size_t>(std::llround(start * rate_)) % frames;
    const auto attack = std::max<std::size_t>(1, static_cast<std::size_t>(voice.attack * rate_));
    // Counted from the note's start, so it includes the attack. Keeping it no smaller than attack
    // stops hold - attack from wrapping below zero; a note shorter than its attack still rises
    // fully, then releases.
    const auto hold = std::max(attack, static_cast<std::size_t>(std::llround(length * rate_)));
    const auto release = std::max<std::size_t>(1, static_cast<std::size_t>(voice.release * rate_));
    for (const Partial& partial : voice.partials) {
        const double partialHz = hz * partial.ratio;
        if (partialHz >= rate_ / 2.0) continue;  // would alias
        Tone tone{phaseStep(partialHz / rate_), 0, gain * partial.amplitude,
                  std::exp(-partial.decayRate / static_cast<float>(rate_)), first};
        // Rise over the attack, hold (or decay) to the note's end, fall over the release.
        render(tone, attack, voice, [](float x) { return x; });
        render(tone, hold - attack, voice, [](float) { return 1.0f; });
        render(tone, release, voice, [](float x) { return 1.0f - x; });
    }
}

std::vector<std::int16_t> Mix::toPcm(float peakLevel) const {
    std::vector<std::int16_t> out(left_.size() * 2);
    convert(scaleFor(peakLevel, peak(0, left_.size())), 0, left_.size(), out);
    return out;
}

float Mix::peak(std::size_t begin, std::size_t end) const {
    float loudest = 0;
    for (std::size_t i = begin; i < end; ++i) loudest = std::max({loudest, std::abs(left_[i]), std::abs(right_[i])});
    return loudest;
}

void Mix::convert(float scale, std::size_t begin, std::size_t end, std::vector<std::int16_t>& out) const {
    auto sample = [scale](float x) {
        const long v = std::lround(static_cast<double>(x * scale) * 32767.0);
        return static_cast<std::int16_t>(std::clamp<long>(v, -32767, 32767));
    };
    for (std::size_t i = begin; i < end; ++i) {
        out[2 * i] = sample(left_[i]);
        out[2 * i + 1] = sample(right_[i]);
    }
}

template <class Ramp>
void Mix::render(Tone& tone, std::size_t count, const Voice& voice, Ramp ramp) {
    if (count == 0) return;
    // A quarter cycle over count frames. With count 4, x * x runs 0, 0.146, 0.5, 0.854, and the
    // next segment starts at 1.
    const std::uint32_t rampStep = phaseStep(0.25 / static_cast<double>(count));
    std::uint32_t rampPhase = 0;
    const std::size_t frames = left_.size();
    for (std::size_t t = 0; t < count; ++t) {
        const float x = sine_(rampPhase);
        const float envelope = ramp(x * x);
        const float sample = tone.level * envelope * sine_(tone.phase);
        left_[tone.at] += sample * voice.left;
        right_[tone.at] += sample * voice.right;
        // Unsigned overflow here is the step into the next cycle.
        tone.phase += tone.step;
        tone.level *= tone.decayPerFrame;
        rampPhase += rampStep;
        if (++tone.at == frames) tone.at = 0;
    }
}

}  // namespace music
