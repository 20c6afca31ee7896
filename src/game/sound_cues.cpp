#include "game/sound_cues.h"

namespace game {

std::optional<platform::Sound> soundFor(platform::ToastKind kind) {
    switch (kind) {
        case platform::ToastKind::unlock: return platform::Sound::unlock;
        case platform::ToastKind::refused:
        case platform::ToastKind::failure: return platform::Sound::refused;
        // Gains, levels and purchases sound where they happen.
        case platform::ToastKind::success:
        case platform::ToastKind::info: break;
    }
    return std::nullopt;
}

void SoundCues::playNew() {
    auto& toasts = platform::toasts();
    if (toasts.lastToastId() == seen_) return;
    // Several of a kind in one frame (a save naming many keys) sound once.
    bool played[platform::kAllSounds.size()] = {};
    for (const auto& toast : toasts.toastsAfter(seen_)) {
        seen_ = toast.id;
        const auto sound = soundFor(toast.kind);
        if (!sound || played[static_cast<std::size_t>(*sound)]) continue;
        played[static_cast<std::size_t>(*sound)] = true;
        platform::playSound(*sound);
    }
    seen_ = toasts.lastToastId();
}

}  // namespace game
