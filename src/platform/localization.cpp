#include "platform/localization.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/debug_log.h"
#include "platform/settings.h"

namespace platform {

namespace {
std::optional<nlohmann::json> readJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

std::string withLineBreaks(std::string text) {
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) text.replace(at, 2, "\n");
    return text;
}
}  // namespace

std::optional<std::string> LanguageTables::loadFolder(const std::filesystem::path& dir) {
    tables_.clear();
    loaded_ = true;
    auto list = readJson(dir / "languages.json");
    if (!list || !list->is_array()) return (dir / "languages.json").string() + ": expected a list of languages";
    for (const auto& entry : *list) {
        if (!entry.is_object() || !entry.contains("code") || !entry["code"].is_string())
            return (dir / "languages.json").string() + ": every language needs a \"code\"";
        LanguageTable table;
        table.code = entry["code"].get<std::string>();
        table.name = entry.value("name", table.code);
        // Each screen keeps its texts in a file of its own: lang/<code>/<screen>.json.
        const auto folder = dir / table.code;
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            log::warning("language \"" + table.code + "\" has no folder " + folder.string());
            table.missing = true;
            tables_.push_back(std::move(table));
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& item : std::filesystem::directory_iterator(folder, error))
            if (item.path().extension() == ".json") files.push_back(item.path());
        if (error) return folder.string() + ": cannot read the language folder";
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            auto texts = readJson(file);
            if (!texts || !texts->is_object()) return file.string() + ": expected an object of caption texts";
            for (const auto& [key, value] : texts->items()) {
                if (!value.is_string()) return file.string() + ": \"" + key + "\" is not a text";
                table.texts[key] = withLineBreaks(value.get<std::string>());
            }
        }
        tables_.push_back(std::move(table));
    }
    return std::nullopt;
}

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
        object->caption = it != chosen->texts.end() ? it->second : object->captionKey;
    }
    return true;
}

LanguageTables& languageTables() {
    static LanguageTables tables;
    return tables;
}

const LanguageTables& loadedLanguageTables() {
    LanguageTables& tables = languageTables();
    if (!tables.loaded()) {
        if (auto problem = tables.loadFolder(assetsDir() / "lang")) log::error(*problem);
    }
    return tables;
}

}  // namespace platform
