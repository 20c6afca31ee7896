#pragma once
// A label that shows a bar's value and maximum as whole numbers ("45 / 100"),
// beside the bar; a text key of the tables gives the form ({0} value, {1}
// maximum). Written only when a number or the language changes.
//
//   {"type": "SliderValueText", "fields": {"slider": "Canvas/HUD/Lebensbalken",
//     "label": "Canvas/HUD/LebenWert", "key": "hud.bar_value"}}
#include "platform/component_type.h"
#include "platform/live_text.h"

namespace platform {

class SliderValueText final : public Component {
public:
    Slider* slider = nullptr;
    Label* label = nullptr;
    Text key;

    static void describe(Describer<SliderValueText>& d);
    void awake() override;
    void update() override;

private:
    LiveText text_{""};
};

}  // namespace platform
