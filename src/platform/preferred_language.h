#pragma once
// The languages the player's system asks for, best first, as locale names
// ("de_DE.UTF-8", "fr-CA", "en"). A new game's first question (the language
// panel) is asked in the first of them that the game has a table for.
//
// Nothing is preferred until a front end installs where to ask: the window
// asks SDL's preferred locales, the text runner the environment. Tests stay
// on "nothing", so their captions do not follow the machine they run on.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LanguageTables;

using LocaleSource = std::function<std::vector<std::string>()>;

// Installs where the preferred locales come from; null: nothing is preferred.
void setPreferredLocales(LocaleSource source);
std::vector<std::string> preferredLocales();

// LC_ALL, else LC_MESSAGES, else LANG; "C" and "POSIX" name no language.
std::vector<std::string> localesFromEnvironment();

// The language code of a locale name: "de_DE.UTF-8" and "de-AT" give "de".
std::string languageOfLocale(std::string_view locale);

// The index of the first preferred locale's language among the tables, if any.
std::optional<int> preferredLanguageIndex(const LanguageTables& tables);

}  // namespace platform
