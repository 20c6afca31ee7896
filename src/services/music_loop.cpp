#include "services/music_loop.h"

#include "services/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace music {

namespace {

// The score, in beats from the loop's start. 16 bars of 4 beats at 80 bpm.
constexpr double kBeatsPerMinute = 80;
constexpr int kBeatsPerLoop = 64;

struct Note {
    double start;   // beat
    double length;  // beats
    int key;        // MIDI note number, 60 = middle C
};

struct Chord {
    double start;
    double length;
    std::array<int, 4> keys;  // 0 = no note
};

// Two bars a chord: Cmaj7 Am7 Fmaj7 G6, then Cmaj7 Em7 Fmaj7 G, leading back to C.
constexpr std::array<Chord, 8> kChords{{
    {0, 8, {60, 64, 67, 71}},
    {8, 8, {57, 60, 64, 67}},
    {16, 8, {57, 60, 65, 64}},
    {24, 8, {55, 59, 62, 64}},
    {32, 8, {60, 64, 67, 71}},
    {40, 8, {59, 62, 64, 67}},
    {48, 8, {57, 60, 65, 64}},
    {56, 8, {55, 59, 62, 67}},
}};

// The root on the first beat of each bar, the fifth on the fourth.
constexpr std::array<int, 8> kBassRoots{36, 45, 41, 43, 36, 40, 41, 43};

// Phrases of two bars, call and answer, mostly on the pentatonic notes of C.
constexpr std::array<Note, 50> kMelody{{
    {0, 1.5, 76},  {1.5, 0.5, 79}, {2, 2, 81},    {4, 1, 79},    {5, 1, 76},    {6, 2, 74},
    {8, 1.5, 72},  {9.5, 0.5, 74}, {10, 2, 76},   {12, 1, 79},   {13, 1, 76},   {14, 2, 76},
    {16, 1, 81},   {17, 1, 79},   {18, 2, 76},   {20, 1, 72},   {21, 1, 74},   {22, 2, 76},
    {24, 1.5, 74}, {25.5, 0.5, 76}, {26, 2, 79}, {28, 1, 74},   {29, 1, 71},   {30, 2, 74},
    {32, 1, 79},   {33, 1, 76},   {34, 1, 79},   {35, 1, 84},   {36, 2, 83},   {38, 2, 79},
    {40, 1.5, 79}, {41.5, 0.5, 76}, {42, 2, 74}, {44, 1, 71},   {45, 1, 74},   {46, 2, 76},
    {48, 1, 81},   {49, 1, 84},   {50, 2, 81},   {52, 1, 79},   {53, 1, 77},   {54, 2, 76},
    {56, 1.5, 74}, {57.5, 0.5, 72}, {58, 2, 74}, {60, 3, 71},   {63, 0.5, 72}, {63.5, 0.5, 74},
    {62, 1, 67},   {30.5, 1, 67},
}};

// Warm and wide: slightly detuned pairs, one a side, with a soft octave.
const Voice kPadLeft{{{1.0, 1.0f, 0}, {2.002, 0.12f, 0.3f}}, 0.9, 1.2, 0.85f, 0.35f};
const Voice kPadRight{{{1.003, 1.0f, 0}, {1.998, 0.12f, 0.3f}}, 0.9, 1.2, 0.35f, 0.85f};
// A round plucked bass.
const Voice kBass{{{1.0, 1.0f, 0.9f}, {2.0, 0.35f, 2.5f}, {3.0, 0.1f, 4.0f}}, 0.012, 0.25, 0.7f, 0.7f};
// A soft bell-like piano for the melody, a little right of centre.
const Voice kBell{{{1.0, 1.0f, 1.1f}, {2.0, 0.3f, 2.6f}, {3.0, 0.08f, 4.5f}, {4.01, 0.05f, 6.0f}}, 0.008, 0.45, 0.6f, 0.75f};
// Its echo, quieter and to the left.
const Voice kEcho{{{1.0, 1.0f, 1.4f}, {2.0, 0.2f, 3.0f}}, 0.008, 0.45, 0.7f, 0.35f};


struct Added {
    const Voice* voice;
    double start, length, hz;
    float gain;
};

// Every note of the loop, in the order they are mixed.
std::vector<Added> score() {
    const double beat = 60.0 / kBeatsPerMinute;
    std::vector<Added> notes;
    for (const Chord& chord : kChords)
        for (int key : chord.keys) {
            if (key == 0) continue;
            notes.push_back({&kPadLeft, chord.start * beat, chord.length * beat, frequency(key), 0.07f});
            notes.push_back({&kPadRight, chord.start * beat, chord.length * beat, frequency(key), 0.07f});
        }

    for (std::size_t bar = 0; bar < kBeatsPerLoop / 4; ++bar) {
        const int root = kBassRoots[bar / 2];
        const double start = static_cast<double>(bar) * 4 * beat;
        notes.push_back({&kBass, start, 2.5 * beat, frequency(root), 0.5f});
        notes.push_back({&kBass, start + 3 * beat, 0.8 * beat, frequency(root + 7), 0.32f});
    }

    // The echo answers a dotted eighth later.
    const double echoDelay = 0.75 * beat;
    for (const Note& note : kMelody) {
        notes.push_back({&kBell, note.start * beat, note.length * beat, frequency(note.key), 0.3f});
        notes.push_back({&kEcho, note.start * beat + echoDelay, note.length * beat, frequency(note.key), 0.1f});
    }
    return notes;
}

// About -3 dBFS at the loudest point: room to spare, nothing clips.
constexpr float kPeakLevel = 0.7f;
// Frames scaled in one piece: about a millisecond's work.
constexpr std::size_t kFramesAPiece = 1 << 15;

}  // namespace

struct LoopComposer::State {
    int sampleRate = 0;
    std::size_t frames = 0;
    std::vector<Added> notes = score();
    std::optional<Mix> mix;
    std::size_t nextNote = 0;
    std::size_t peakDone = 0;  // frames whose loudest sample is known
    float peak = 0;
    std::size_t converted = 0;
    std::vector<std::int16_t> samples;
};

LoopComposer::LoopComposer(int sampleRate) {
    if (sampleRate < 8000 || sampleRate > 192000) throw std::invalid_argument("music: sample rate out of range");
    const double beat = 60.0 / kBeatsPerMinute;
    const auto frames = static_cast<std::size_t>(std::llround(kBeatsPerLoop * beat * sampleRate));
    state_ = std::make_unique<State>();
    state_->sampleRate = sampleRate;
    state_->frames = frames;
}

LoopComposer::~LoopComposer() = default;

bool LoopComposer::done() const { return state_->mix && state_->converted == state_->frames; }

bool LoopComposer::step() {
    State& s = *state_;
    if (!s.mix) {
        s.mix.emplace(s.sampleRate, s.frames);
    } else if (s.nextNote < s.notes.size()) {
        const Added& note = s.notes[s.nextNote++];
        s.mix->add(*note.voice, note.start, note.length, note.hz, note.gain);
    } else if (s.peakDone < s.frames) {
        const std::size_t end = std::min(s.frames, s.peakDone + kFramesAPiece);
        s.peak = std::max(s.peak, s.mix->peak(s.peakDone, end));
        s.peakDone = end;
        if (s.peakDone == s.frames) s.samples.resize(s.frames * 2);
    } else if (s.converted < s.frames) {
        const std::size_t end = std::min(s.frames, s.converted + kFramesAPiece);
        s.mix->convert(Mix::scaleFor(kPeakLevel, s.peak), s.converted, end, s.samples);
        s.converted = end;
    }
    return done();
}

Pcm LoopComposer::take() {
    while (!step()) {
    }
    Pcm pcm;
    pcm.sampleRate = state_->sampleRate;
    pcm.channels = 2;
    pcm.samples = std::move(state_->samples);
    state_->mix.reset();
    return pcm;
}

Pcm composeLoop(int sampleRate) { return LoopComposer(sampleRate).take(); }

std::vector<std::uint8_t> wavFile(const Pcm& pcm) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(pcm.channels * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    auto text = [&out](const char* four) { out.insert(out.end(), four, four + 4); };
    auto u16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xff));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&u16](std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xffff));
        u16(static_cast<std::uint16_t>(v >> 16));
    };
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(static_cast<std::uint16_t>(pcm.channels));
    u32(static_cast<std::uint32_t>(pcm.sampleRate));
    u32(static_cast<std::uint32_t>(pcm.sampleRate) * blockAlign);
    u16(blockAlign);
    u16(16);
    text("data");
    u32(dataBytes);
    for (std::int16_t s : pcm.samples) u16(static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace music
