#pragma once
// The game's sound effects, composed with the music's own generator
// (services/synth.h) in the music's key, so that they sit on top of it: short
// bell-like figures for a press, a coin, a level, a purchase and something
// opened, a dull falling pair for a refusal, a slow falling line for a death.
// Each starts and ends at silence; the same samples come out on every run.
#include "platform/sound_effects.h"
#include "services/music_loop.h"

namespace music {

// sampleRate from 8000 to 192000; anything else throws std::invalid_argument.
Pcm composeEffect(platform::Sound sound, int sampleRate = 44100);

}  // namespace music
