#pragma once
#include <cstdint>
#include <string>

namespace services {

// The local calendar date of a time in seconds since 1970: "2026-12-24".
std::string dateText(std::int64_t seconds);

}  // namespace services
