#pragma once
// The per-frame step that the deposit and the withdrawal share: the amount is
// read from the slider before its maximum follows the money it draws on, so a
// frame's amount is the one the slider held under the previous maximum.
#include <cstdint>

#include "platform/ui_objects.h"

namespace bank {

void followAmountSlider(platform::Slider* slider, std::int64_t& amount, platform::Label* amountText, std::int64_t source);

// The amount, but never more than the source holds nor below 0: a press may use
// a frame-old amount (a second press before the slider caught up) or one the
// float slider rounded up for sums above 2^24.
std::int64_t heldAmount(std::int64_t amount, std::int64_t source);

}  // namespace bank
