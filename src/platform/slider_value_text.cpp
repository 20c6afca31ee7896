#include "platform/slider_value_text.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {
// Whole units as the bar shows them; far beyond a count's range it stays at the end.
std::int64_t whole(float value) {
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(static_cast<double>(value));
    if (rounded >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}
}  // namespace

void SliderValueText::describe(Describer<SliderValueText>& d) {
    d.field("slider", &SliderValueText::slider);
    d.field("label", &SliderValueText::label);
    d.field("key", &SliderValueText::key);
}

void SliderValueText::awake() { text_ = LiveText(key.value_or("")); }

void SliderValueText::update() {
    if (slider) text_.show(label, whole(slider->value()), whole(slider->maximum()));
}

}  // namespace platform
