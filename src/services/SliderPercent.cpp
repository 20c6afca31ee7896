/*
 * Maps the slider's position to a whole percentage and rewrites the label only when that number or
 * the current language table differs from the last one written.
 */
#include "services/SliderPercent.h"

#include <cmath>

#include "platform/localization.h"

void SliderPercent::describe(platform::Describer<SliderPercent>& d) {
    d.field("slider", &SliderPercent::slider);
    d.field("label", &SliderPercent::label);
}

void SliderPercent::update() {
    if (!slider || !label) return;
    const float range = slider->maximum() - slider->minimum();
    // From -10 to 10, a value of 5 gives 15 / 20 = 0.75, shown as 75; an empty range counts as 0.
    float fraction = range > 0 ? (slider->value() - slider->minimum()) / range : 0;
    if (!(fraction >= 0)) fraction = 0;  // also NaN
    const long percent = std::lround(std::fmin(fraction, 1.0f) * 100);
    // Written again when the value or the language changes.
    const platform::LanguageTable* language = platform::languageTables().current();
    // shown_ starts at -1, which no percentage equals, so the first update writes.
    if (percent == shown_ && language == language_) return;
    shown_ = percent;
    language_ = language;
    const platform::NumberFormat format = language ? language->format : platform::NumberFormat{};
    label->setText(format.percent(static_cast<double>(percent)));
}
