#pragma once
// Language tables for captions: an ordered list of tables, each mapping a
// caption key to its text. Applying a table sets the caption of every object
// in a scene that carries a caption key.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/number_format.h"
#include "platform/scene.h"

namespace platform {

struct LanguageTable {
    std::string code;  // "de", "en"
    std::string name;  // shown on the language buttons
    std::map<std::string, std::string> texts;
    // How this language writes numbers and dates, from its format.* texts.
    NumberFormat format{};
    // Listed in languages.json but its folder is not there: loading it changes nothing.
    bool missing = false;
};

class LanguageTables {
public:
    // Reads languages.json (the ordered list: the language indexes) and, for each
    // language, every dir/<code>/*.json file of caption texts into its table,
    // replacing what was loaded before; returns an error message, or nothing when
    // all loaded. A listed language without a folder becomes a missing table.
    std::optional<std::string> loadFolder(const std::filesystem::path& dir);
    bool loaded() const { return loaded_; }
    void add(LanguageTable table) { tables_.push_back(std::move(table)); }
    std::size_t size() const { return tables_.size(); }
    const LanguageTable* table(int index) const;

    // Sets every captioned object's caption from table index; "\n" in a text
    // becomes a line break. An unknown index or a missing table logs an error
    // and changes nothing.
    bool apply(Scene& scene, int index) const;
    bool apply(const std::vector<SceneObject*>& captioned, int index) const;
    // The table last applied, whose language texts made now are written in
    // (notices, numbers); null before the first apply.
    const LanguageTable* current() const;
    int currentIndex() const { return current_; }

private:
    std::vector<LanguageTable> tables_;
    bool loaded_ = false;
    mutable int current_ = -1;
};

// The game's language tables, process-wide: the session loads them at start.
LanguageTables& languageTables();
// The same, read from assets/lang first when nothing has loaded them yet (tests, tools).
const LanguageTables& loadedLanguageTables();

}  // namespace platform
