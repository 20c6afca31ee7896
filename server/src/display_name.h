#pragma once
// The rule for players' display names (server/API.md, "The name rule"): names
// are shown to every player on the boards, so anything that could be markup,
// hide itself or pass for another name is refused, with the reason.
#include <optional>
#include <string>
#include <string_view>

namespace pfs {

inline constexpr std::size_t kNameMaxCharacters = 24;

// None when the name is fine, else why not (for the error's "reason").
std::optional<std::string> displayNameProblem(std::string_view name);

}  // namespace pfs
