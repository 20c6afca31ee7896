/*
 * Loads the language tables and writes their texts into scene captions. The order of
 * languages.json fixes each table's index, which apply takes to choose a table; a successful apply
 * records that index as the current one. One shared set serves the whole process, and
 * loadedLanguageTables fills it on first use if nothing has tried to load it before.
 */
#include "platform/localization.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "platform/json_text.h"
#include "platform/localized_text.h"
#include "platform/settings.h"

namespace platform {

namespace {
// "\n" (backslash, n) in a text becomes a line break.
std::string withLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by n is replaced; one at the very end, or before another
        // letter, is kept as it stands.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
}  // namespace

std::optional<std::string> LanguageTables::loadFolder(const std::filesystem::path& dir) {
    tables_.clear();
    // Set before anything is read, so a failed load also counts as loaded and is not repeated on
    // each use. Tables finished before the error stay in the list.
    loaded_ = true;
    const auto listFile = dir / "languages.json";
    std::string problem;
    auto list = readJsonFile(listFile, problem);
    if (!list) return "cannot read the languages: " + problem;
    if (!list->is_array()) return listFile.string() + ": expected a list of languages";
    for (const auto& entry : *list) {
        // The key must be tested first, because reading an absent key from a const JSON object is
        // not allowed.
        if (!entry.is_object() || !entry.contains("code") || !entry["code"].is_string())
            return listFile.string() + ": every language needs a \"code\"";
        LanguageTable table;
        table.code = entry["code"].get<std::string>();
        if (entry.contains("name") && !entry["name"].is_string())
            return listFile.string() + ": the name of language \"" + table.code + "\" is not a text";
        table.name = entry.contains("name") ? entry["name"].get<std::string>() : table.code;
        // Each screen keeps its texts in a file of its own: lang/<code>/<screen>.json.
        const auto folder = dir / table.code;
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            log::warning("language \"" + table.code + "\" has no folder " + folder.string());
            table.missing = true;
            // The empty table keeps its place so later indexes do not shift: with de, en, fr and
            // no en folder, fr is still 2.
            tables_.push_back(std::move(table));
            continue;
        }
        std::vector<std::filesystem::path> files;
        // Stepped with an error code: a range-for's step would throw on a read error.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".json") files.push_back(it->path());
        if (error) return folder.string() + ": cannot read the language folder";
        // Directory order is unspecified. Sorting makes the outcome fixed when two files hold the
        // same key: the text from b.json replaces the one from a.json.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            auto texts = readJsonFile(file, problem);
            if (!texts) return "cannot read a language file: " + problem;
            if (!texts->is_object()) return file.string() + ": expected an object of caption texts";
            for (const auto& [key, value] : texts->items()) {
                if (!value.is_string()) return file.string() + ": \"" + key + "\" is not a text";
                table.texts[key] = withLineBreaks(value.get<std::string>());
            }
        }
        // Must wait until all files are read, since the format texts may be in any of them.
        table.format = NumberFormat::fromTexts(table.texts);
        tables_.push_back(std::move(table));
    }
    return std::nullopt;
}

// Gives null for -1, the current index before the first apply. The pointer leads into the vector,
// so loading or adding tables can leave it dangling.
const LanguageTable* LanguageTables::table(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= tables_.size()) return nullptr;
    return &tables_[static_cast<std::size_t>(index)];
}

bool LanguageTables::apply(Scene& scene, int index) const {
    std::vector<SceneObject*> captioned;
    scene.forEachObject([&captioned](SceneObject& object) {
        if (!object.captionKey.empty()) captioned.push_back(&object);
    });
    return apply(captioned, index);
}

bool LanguageTables::apply(const std::vector<SceneObject*>& captioned, int index) const {
    // Both refusals come before any caption is touched, so the current index also stays as it was.
    const LanguageTable* chosen = table(index);
    if (!chosen) {
        log::error("no language table with index " + std::to_string(index) + " (there are " + std::to_string(tables_.size()) +
                   "); the captions stay as they are");
        return false;
    }
    if (chosen->missing) {
        log::error("the language table \"" + chosen->code + "\" (index " + std::to_string(index) +
                   ") is missing; the captions stay as they are");
        return false;
    }
    for (SceneObject* object : captioned) {
        auto it = chosen->texts.find(object->captionKey);
        // A key without a text shows the key itself, which makes the gap visible on screen.
        if (it == chosen->texts.end()) object->caption = object->captionKey;
        else if (object->captionArgs.empty()) object->caption = it->second;
        else object->caption = fillArguments(it->second, object->captionArgs, *chosen);
    }
    current_ = index;
    return true;
}

const LanguageTable* LanguageTables::current() const { return table(current_); }

LanguageTables& languageTables() {
    static LanguageTables tables;
    return tables;
}

const LanguageTables& loadedLanguageTables() {
    LanguageTables& tables = languageTables();
    // True after a failed load as well, so the error is logged once and callers go on with
    // whatever tables there are.
    if (!tables.loaded()) {
        if (auto problem = tables.loadFolder(assetsDir() / "lang")) log::error(*problem);
    }
    return tables;
}

}  // namespace platform
