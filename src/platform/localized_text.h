#pragma once
// A text of the language tables with arguments, written in a language: the
// table's text for a key, with "{0}", "{1}" ... replaced by the arguments in
// that language's number format (platform/number_format.h).
//
//   "toast.short": "You need {0:money} more"    {0:money}  24,332 €
//   "float.xp":    "+{0} XP"                     {0}        grouped number
//                                                {0:+}      signed number, {0:+money} signed money
//                                                {0:percent} 4.5%, {0:date} a date (seconds since 1970)
// A text argument is written as it is; a key argument is that key's text in
// the same language. A key missing from the table is written as the key.
#include <string>
#include <string_view>

#include "platform/localization.h"
#include "platform/text_args.h"

namespace platform {

// pattern (already a language's text) with its placeholders filled for table.
std::string fillArguments(std::string_view pattern, const TextArgs& args, const LanguageTable& table);
// The text of key in table, its placeholders filled.
std::string localizedText(const LanguageTable& table, std::string_view key, const TextArgs& args = {});
// The same in the language in force (the one last applied to the scene's
// captions); the key itself while no table has been applied.
std::string localizedText(std::string_view key, const TextArgs& args = {});
// The number format of the language in force (plain defaults before any).
const NumberFormat& currentNumberFormat();

}  // namespace platform
