#pragma once
// The game's version, set once in the top CMakeLists.txt (project(... VERSION)).
#include <string_view>

namespace platform {

inline constexpr std::string_view kGameVersion = PFAND_VERSION;

}  // namespace platform
