#pragma once
// How the game writes numbers on screen: decimal digits without grouping, a
// leading minus when negative; money texts add "€" or scale to "K €" / "M €".
#include <cstdint>
#include <string>

namespace core {

std::string integerText(std::int64_t value);
// Cash: below 1,000,000 "250€", from there "2M €" (integer division).
std::string cashText(std::int64_t amount);
// Bank balance: "999€", "15K €" from 1,000, "1M €" from 1,000,000.
std::string bankText(std::int64_t amount);
// An amount directly followed by "€", as the bank's amount labels show it.
std::string euroText(std::int64_t amount);
// A double with at most 15 significant digits and no trailing zeros ("7", "4.5").
std::string doubleText(double value);

}  // namespace core
