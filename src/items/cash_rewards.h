#pragma once
// The one-time cash of the event rewards and the redeem codes. Plain data, so
// that the game-services server bounds growth by the same amounts.
#include <cstdint>

namespace items {

inline constexpr std::int64_t kErsterRewardCash = 5'000;
inline constexpr std::int64_t kZweiterRewardCash = 10'000;
inline constexpr std::int64_t kGreetingbagCash = 100;
// Everything a game can collect once (the third event reward closes without cash).
inline constexpr std::int64_t kOneTimeCash = kErsterRewardCash + kZweiterRewardCash + kGreetingbagCash;

}  // namespace items
