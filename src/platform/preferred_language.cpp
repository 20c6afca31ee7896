/*
 * Turns the system's locale names into the index of a language table. preferredLanguageIndex gets
 * the names from the installed source through preferredLocales, cuts each to its code with
 * languageOfLocale and compares that with the tables' codes. localesFromEnvironment has the form
 * of such a source.
 */
#include "platform/preferred_language.h"

#include <cctype>
#include <cstdlib>

#include "platform/localization.h"

namespace platform {

namespace {
LocaleSource& source() {
    static LocaleSource installed;
    return installed;
}
}  // namespace

void setPreferredLocales(LocaleSource locales) { source() = std::move(locales); }

std::vector<std::string> preferredLocales() { return source() ? source()() : std::vector<std::string>{}; }

std::vector<std::string> localesFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset: with LC_ALL="" and LANG="de_DE", LANG decides.
        if (!value || !*value) continue;
        const std::string locale = value;
        // The first variable set decides, also when it names no language.
        if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return {};
        return {locale};
    }
    return {};
}

std::string languageOfLocale(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

std::optional<int> preferredLanguageIndex(const LanguageTables& tables) {
    for (const std::string& locale : preferredLocales()) {
        const std::string code = languageOfLocale(locale);
        if (code.empty()) continue;
        // The order of the locales outranks that of the tables: the second locale is tried only
        // when no table fits the first.
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const LanguageTable* table = tables.table(static_cast<int>(i));
            if (table && !table->missing && table->code == code) return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace platform
