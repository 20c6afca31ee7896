#pragma once
// The test screen's cash button pays this much per press. Plain data, so that
// the game-services server bounds growth by the same amount.
#include <cstdint>

namespace core {

inline constexpr std::int64_t kGeldmehrCash = 20;

}  // namespace core
