#pragma once
// The one rule for sums on saved values that only grow in play: cash, bank
// balance, bank tier, level, floors and the found-heads count hold at their
// type's limits instead of overflowing. A save can hold anything an edited or
// damaged file gives, so a reward on top of the largest cash must stay the
// largest cash, never turn into a debt (nor be undefined behaviour).
// The vitals follow core/wrapping.h instead: the status step cuts them every frame.
#include <concepts>
#include <limits>

namespace core {

template <std::signed_integral T>
constexpr T saturatingAdd(T a, T b) {
    if (b > 0 && a > std::numeric_limits<T>::max() - b) return std::numeric_limits<T>::max();
    if (b < 0 && a < std::numeric_limits<T>::min() - b) return std::numeric_limits<T>::min();
    return static_cast<T>(a + b);
}

// value += delta, held at the limits.
template <std::signed_integral T, std::signed_integral D>
constexpr void addSaturating(T& value, D delta) {
    value = saturatingAdd(value, static_cast<T>(delta));
}

}  // namespace core
