#pragma once
// Writes a slider's value as a percentage of its range into a label, every
// frame, in the language's own form ("50 %", "50%"): the volume sliders of the
// settings screen show what they are set to.
//
// Scene data: {"type": "SliderPercent", "fields": {"slider": "...", "label": "..."}}
#include "platform/component_type.h"
#include "platform/localization.h"

class SliderPercent final : public platform::Component {
public:
    platform::Slider* slider = nullptr;
    platform::Label* label = nullptr;

    static void describe(platform::Describer<SliderPercent>& d);
    void update() override;

private:
    long shown_ = -1;
    const platform::LanguageTable* language_ = nullptr;
};
