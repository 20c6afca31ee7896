/*
 * Keeps the effects' volume and mute in static fields and hands both to the sound effects every
 * frame. The static values outlast a scene change, while laden_ belongs to the instance, so each
 * new component loads its slider from them once.
 */
#include "services/EffectsVolume.h"

#include <cmath>

#include "platform/sound_effects.h"
#include "platform/ui_handles.h"

void EffectsVolume::describe(platform::Describer<EffectsVolume>& d) {
    d.value("Effektlaut", &Effektlaut);
    d.value("Effektestumm", &Effektestumm);
    d.field("slider", &EffectsVolume::slider);
    d.field("StummKnopf", &EffectsVolume::StummKnopf);
    d.field("AnKnopf", &EffectsVolume::AnKnopf);
    d.operation("Stumm", &EffectsVolume::Stumm);
}

void EffectsVolume::start() {
    if (slider) slider->setMaximum(1);
}

void EffectsVolume::update() {
    if (laden_) {
        // An edited save's NaN plays as silence rather than sticking in the slider.
        if (slider) slider->setValue(std::isnan(Effektlaut) ? 0.0f : Effektlaut);
        laden_ = false;
    }
    // Must follow the first-frame load above, or the slider's initial position would overwrite the
    // stored volume.
    if (slider) Effektlaut = slider->value();
    auto& effects = platform::soundEffects();
    effects.setVolume(Effektlaut);
    effects.setMute(Effektestumm);
    if (Effektestumm) {
        platform::hide(StummKnopf);
        platform::show(AnKnopf);
    } else {
        platform::show(StummKnopf);
        platform::hide(AnKnopf);
    }
}

// Only flips the flag; the next update applies it and swaps the buttons. Effektlaut is untouched,
// so unmuting brings back the earlier volume.
void EffectsVolume::Stumm() { Effektestumm = !Effektestumm; }
