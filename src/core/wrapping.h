#pragma once
// Whole-number arithmetic that wraps around at the type's limits instead of
// being undefined, as the game's counters always have: a script or a long
// session that drives a value past its limit must not crash the game.
#include <concepts>
#include <type_traits>

namespace core {

template <std::signed_integral T>
constexpr T wrappingAdd(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
}

template <std::signed_integral T>
constexpr T wrappingSub(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b)));
}

template <std::signed_integral T>
constexpr T wrappingMul(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) * static_cast<U>(b)));
}

// value += delta, wrapping.
template <std::signed_integral T>
constexpr void addTo(T& value, T delta) {
    value = wrappingAdd(value, delta);
}

}  // namespace core
