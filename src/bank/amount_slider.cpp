/*
 * Links a money slider to its amount and label, and limits a stored amount to the money available.
 */
#include "bank/amount_slider.h"

#include <algorithm>

#include "core/money_math.h"
#include "core/number_text.h"
#include "platform/ui_handles.h"

namespace bank {

void followAmountSlider(platform::Slider* slider, std::int64_t& amount, platform::Label* amountText, std::int64_t source) {
    if (slider) amount = core::sliderAmount(slider->value());
    platform::setText(amountText, core::euroText(amount));
    if (slider) slider->setMaximum(static_cast<float>(source));
}

std::int64_t heldAmount(std::int64_t amount, std::int64_t source) {
    // The inner max keeps the upper bound from falling below 0, which clamp requires; a source of
    // -50 gives 0.
    return std::clamp<std::int64_t>(amount, 0, std::max<std::int64_t>(source, 0));
}

}  // namespace bank
