#pragma once
// What each job pays and costs per press, and the level that opens it. The
// jobs component presses by this table; the game-services server reads it to
// bound how fast cash can grow.
#include <array>
#include <cstdint>

namespace economy {

struct JobPay {
    std::int64_t cash;
    std::int32_t cost;  // taken from both hunger value and energy
    float experience;
    std::int32_t openFromLevel;
};

inline constexpr JobPay kFlaschensammler{10, 5, 2, 0};
inline constexpr JobPay kZeitungsverteiler{30, 6, 3, 5};
inline constexpr JobPay kPostbote{100, 7, 5, 10};
inline constexpr JobPay kPaketbote{250, 8, 10, 20};
inline constexpr std::array<JobPay, 4> kJobs{kFlaschensammler, kZeitungsverteiler, kPostbote, kPaketbote};

}  // namespace economy
