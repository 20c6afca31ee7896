#pragma once
// The languages the system prefers, as SDL reports them ("de_DE", "fr"),
// falling back to the environment (LC_ALL, LC_MESSAGES, LANG) when SDL has none.
#include <string>
#include <vector>

namespace desktop {

std::vector<std::string> sdlPreferredLocales();

}  // namespace desktop
