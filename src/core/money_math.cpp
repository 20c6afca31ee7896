#include "core/money_math.h"

#include <cmath>
#include <limits>

namespace core {

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// 2^63: the first double above the int64 range (kMax itself is not a double).
constexpr double kTwoTo63 = 9223372036854775808.0;
}  // namespace

std::int64_t clampedWholeEuros(double value) {
    if (std::isnan(value)) return 0;
    // Converting a double outside the range is undefined, so hold it at the limits.
    if (value >= kTwoTo63) return kMax;
    if (value < -kTwoTo63) return kMin;
    return static_cast<std::int64_t>(value);
}

std::int64_t sliderAmount(float value) {
    // nearbyint rounds halves to even under the default rounding mode, which the game never changes.
    return clampedWholeEuros(std::nearbyint(static_cast<double>(value)));
}

}  // namespace core
