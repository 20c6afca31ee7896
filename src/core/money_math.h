#pragma once
// Whole-euro conversions that never overflow: amounts come from float sliders
// and double interest. Sums on cash and bank balance saturate (core/saturating.h).
#include <cstdint>

#include "core/saturating.h"

namespace core {

// value cut towards zero into the int64 range; NaN gives 0.
std::int64_t clampedWholeEuros(double value);
// A slider's value rounded to the nearest whole euro, halves to the even one
// (2.5 gives 2, 3.5 gives 4), clamped into the int64 range.
std::int64_t sliderAmount(float value);

}  // namespace core
