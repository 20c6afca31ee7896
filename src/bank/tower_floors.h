#pragma once
// The tower's rule: floors for cash in price bands, and an income per floor
// paid every 60 seconds. Plain data, so that the game-services server bounds
// growth by the same table.
#include <array>
#include <cstdint>
#include <optional>

namespace bank {

inline constexpr double kTowerPeriodSeconds = 60.0;
inline constexpr std::int32_t kIncomePerFloor = 40'000;
// The purchase button stops here.
inline constexpr std::int32_t kMaxFloors = 100;

// Price bands by floors owned, closed at their upper end: the 21st floor still
// costs what the first twenty did. Only the first two bands write a log line.
struct FloorBand {
    std::int32_t upTo;
    std::int64_t price;
    const char* logLine;
};
inline constexpr std::array<FloorBand, 5> kFloorBands{{
    {20, 1'000'000, "ApfelEtage"},
    {40, 1'500'000, "ApfelEtage22"},
    {60, 2'000'000, nullptr},
    {80, 2'500'000, nullptr},
    {100, 3'000'000, nullptr},
}};

// The band that prices the next floor; none once no floor is sold any more.
constexpr std::optional<FloorBand> floorPriceBand(std::int32_t floors) {
    for (const FloorBand& band : kFloorBands)
        if (floors <= band.upTo) return band;
    return std::nullopt;
}

}  // namespace bank
