#pragma once
// The sound effects that follow the game's notices: a toast that something
// opened chimes, one that refuses (too little cash, a wrong code) or reports
// a failure sounds the refusal. The notices are posted where things happen
// (platform/toasts.h); this listens once a frame, so every notice of a kind
// sounds alike, wherever it comes from.
#include <cstdint>
#include <optional>

#include "platform/sound_effects.h"
#include "platform/toasts.h"

namespace game {

// The effect a toast of that kind plays, if any.
std::optional<platform::Sound> soundFor(platform::ToastKind kind);

class SoundCues {
public:
    // Plays the effect of every toast posted since the last call.
    void playNew();

private:
    std::uint64_t seen_ = 0;
};

}  // namespace game
