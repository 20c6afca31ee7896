#pragma once
// The sound effects' volume and mute, beside the music's: a slider on the
// settings screen and a button that mutes and unmutes. Like the music's
// volume, the first frame puts the stored volume into the slider and from then
// on the slider is the source, read every frame. A new game starts at half
// volume; the music's own new-game volume stays 0.
//
// Scene data (on an object that stays active, its fields on the settings screen):
//   {"type": "EffectsVolume", "fields": {"slider": "...", "StummKnopf": "...", "AnKnopf": "..."}}
#include "platform/component_type.h"

class EffectsVolume final : public platform::Component {
public:
    // Saved as "Effektlaut.txt": 0 (silent) to 1 (full).
    static inline float Effektlaut = 0.5f;
    // Saved as "Effektestumm.txt".
    static inline bool Effektestumm = false;

    platform::Slider* slider = nullptr;
    // The mute button, shown while the effects sound, and the one that turns
    // them on again, shown while they are muted; both call Stumm.
    platform::Panel* StummKnopf = nullptr;
    platform::Panel* AnKnopf = nullptr;

    static void describe(platform::Describer<EffectsVolume>& d);
    void start() override;
    void update() override;

    // The mute button.
    void Stumm();

private:
    bool laden_ = true;
};
