/*
 * Turns a key or pattern plus arguments into text for one language table. fillArguments scans the
 * pattern once and hands each valid placeholder to written, which picks the NumberFormat method by
 * the argument's type and the word after the colon. A key argument goes back through keyText into
 * fillArguments, so nested keys are filled from the same table. Only the two functions at the end
 * ask languageTables() for the current language.
 */
#include "platform/localized_text.h"

#include <cmath>

namespace platform {

namespace {
// Without arguments the text is returned unscanned, so any "{0}" in it stays visible.
std::string keyText(const LanguageTable& table, const TextKey& key) {
    auto it = table.texts.find(key.key);
    if (it == table.texts.end()) return key.key;
    return key.args.empty() ? it->second : fillArguments(it->second, key.args, table);
}

// One argument in the way a placeholder asks for ("", "money", "+", "+money", "percent", "date").
std::string written(const TextArg& arg, std::string_view how, const LanguageTable& table) {
    const NumberFormat& format = table.format;
    const auto& value = arg.value();
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* key = std::get_if<TextKey>(&value)) return keyText(table, *key);
    if (const auto* real = std::get_if<double>(&value)) {
        if (how == "percent") return format.percent(*real);
        if (how == "+" && *real > 0) return "+" + format.decimal(*real);
        return format.decimal(*real);
    }
    // The checks above have ruled out text, key and real; std::get throws for any other type, so a
    // new argument type needs its own branch before this line.
    const std::int64_t number = std::get<std::int64_t>(value);
    if (how == "money") return format.money(number);
    if (how == "+money") return format.signedMoney(number);
    if (how == "+") return format.signedInteger(number);
    if (how == "percent") return format.percent(static_cast<double>(number));
    if (how == "date") return format.date(number);
    return format.integer(number);
}
}  // namespace

std::string fillArguments(std::string_view pattern, const TextArgs& args, const LanguageTable& table) {
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // A "{" with no "}" after it is copied as an ordinary character.
        const auto close = c == '{' ? pattern.find('}', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        // "{N}" or "{N:how}"; anything else between braces is kept as it is.
        const std::string_view inside = pattern.substr(i + 1, close - i - 1);
        const auto colon = inside.find(':');
        // For "{1:money}" inside is "1:money", digits is "1" and how becomes "money"; without a
        // colon, digits is all of inside.
        const std::string_view digits = inside.substr(0, colon);
        std::size_t index = 0;
        // At most two digits count as an index, so 99 is the highest and the sum below cannot
        // overflow.
        bool isIndex = !digits.empty() && digits.size() <= 2;
        for (char d : digits) {
            if (d < '0' || d > '9') isIndex = false;
            else index = index * 10 + static_cast<std::size_t>(d - '0');
        }
        // A placeholder without a matching argument stays in the text, braces included.
        if (!isIndex || index >= args.size()) {
            out.append(pattern.substr(i, close - i + 1));
        } else {
            const std::string_view how = colon == std::string_view::npos ? std::string_view{} : inside.substr(colon + 1);
            out += written(args[index], how, table);
        }
        // Scanning resumes after the placeholder in the pattern, so braces inside an inserted
        // argument are not expanded.
        i = close + 1;
    }
    return out;
}

std::string localizedText(const LanguageTable& table, std::string_view key, const TextArgs& args) {
    auto it = table.texts.find(std::string(key));
    if (it == table.texts.end()) return std::string(key);
    return args.empty() ? it->second : fillArguments(it->second, args, table);
}

std::string localizedText(std::string_view key, const TextArgs& args) {
    const LanguageTable* table = languageTables().current();
    if (!table) return std::string(key);
    return localizedText(*table, key, args);
}

const NumberFormat& currentNumberFormat() {
    // Static because the function returns a reference, which must outlive the call.
    static const NumberFormat plain;
    const LanguageTable* table = languageTables().current();
    return table ? table->format : plain;
}

}  // namespace platform
