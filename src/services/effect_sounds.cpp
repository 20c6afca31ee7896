#include "services/effect_sounds.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "services/synth.h"

namespace music {

namespace {

struct Note {
    double start;   // s
    double length;  // s
    int key;        // MIDI note number
    float gain;
};

struct Figure {
    const Voice* voice;
    std::vector<Note> notes;
    float peak;  // loudest sample, of full scale: the effects' balance against each other
};

// A bright, quickly fading bell near the centre: the music's melody voice, drier.
const Voice kChime{{{1.0, 1.0f, 6.0f}, {2.0, 0.35f, 9.0f}, {3.0, 0.1f, 14.0f}}, 0.004, 0.08, 0.8f, 0.8f};
// The same, longer ringing, for figures that end on a held note.
const Voice kRing{{{1.0, 1.0f, 2.2f}, {2.0, 0.3f, 4.0f}, {4.01, 0.06f, 8.0f}}, 0.005, 0.3, 0.75f, 0.85f};
// A soft, dull tone with odd partials: a refusal without alarm.
const Voice kDull{{{1.0, 1.0f, 5.0f}, {3.0, 0.25f, 9.0f}, {5.0, 0.08f, 12.0f}}, 0.01, 0.08, 0.8f, 0.8f};
// The music's pad, for the slow line of a death.
const Voice kPad{{{1.0, 1.0f, 0.6f}, {2.002, 0.15f, 1.2f}}, 0.05, 0.45, 0.75f, 0.75f};

Figure figureOf(platform::Sound sound) {
    using platform::Sound;
    switch (sound) {
        case Sound::tap: return {&kChime, {{0, 0.02, 96, 1}}, 0.18f};
        case Sound::coin: return {&kChime, {{0, 0.06, 83, 0.8f}, {0.07, 0.18, 88, 1}}, 0.4f};
        case Sound::levelUp:
            return {&kRing, {{0, 0.08, 72, 0.8f}, {0.09, 0.08, 76, 0.85f}, {0.18, 0.08, 79, 0.9f}, {0.27, 0.35, 84, 1}}, 0.5f};
        case Sound::purchase: return {&kRing, {{0, 0.07, 79, 0.8f}, {0.08, 0.25, 84, 1}, {0.08, 0.25, 88, 0.5f}}, 0.45f};
        case Sound::refused: return {&kDull, {{0, 0.1, 52, 1}, {0.13, 0.16, 48, 0.9f}}, 0.35f};
        case Sound::unlock:
            return {&kRing, {{0, 0.06, 84, 0.7f}, {0.06, 0.06, 88, 0.75f}, {0.12, 0.06, 91, 0.8f}, {0.18, 0.3, 96, 1}}, 0.4f};
        case Sound::death:
            return {&kPad, {{0, 0.3, 67, 1}, {0.32, 0.3, 65, 0.95f}, {0.64, 0.3, 64, 0.9f}, {0.96, 0.6, 60, 0.9f}}, 0.45f};
    }
    return {&kChime, {}, 0};
}

}  // namespace

Pcm composeEffect(platform::Sound sound, int sampleRate) {
    if (sampleRate < 8000 || sampleRate > 192000) throw std::invalid_argument("sound effect: sample rate out of range");
    const Figure figure = figureOf(sound);
    double end = 0;
    for (const Note& note : figure.notes) end = std::max(end, note.start + note.length + figure.voice->release);
    // Room for the last release and a little silence, so that nothing wraps to the start.
    const auto frames = static_cast<std::size_t>(std::ceil((end + 0.01) * sampleRate));
    Mix mix(sampleRate, frames);
    for (const Note& note : figure.notes) mix.add(*figure.voice, note.start, note.length, frequency(note.key), note.gain);
    Pcm pcm;
    pcm.sampleRate = sampleRate;
    pcm.channels = 2;
    pcm.samples = mix.toPcm(figure.peak);
    return pcm;
}

}  // namespace music
