#pragma once
// Whole-euro arithmetic of the bank that never overflows: amounts come from
// float sliders and double interest, and a balance can grow without end at
// tiers beyond the rate table, so every conversion and sum stays in range.
#include <cstdint>

namespace bank {

// value cut towards zero into the int64 range; NaN gives 0.
std::int64_t clampedWholeEuros(double value);
// A slider's value rounded to the nearest whole euro, halves to the even one
// (2.5 gives 2, 3.5 gives 4), clamped into the int64 range.
std::int64_t sliderAmount(float value);
// a + b, held at the int64 limits instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

}  // namespace bank
