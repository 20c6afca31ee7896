#pragma once
// The game scene (shipped, or a small one from text) over an empty data folder of
// its own, with helpers to put a whole save in place and to read keys back.
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "persistence/SaveStore.h"
#include "persistence/save_keys.h"
#include "persistence/save_worker.h"
#include "persistence/savesystem.h"
#include "platform/settings.h"
#include "support/scene_fixture.h"

namespace savegame_testing {

using persistence::SavedValue;

// A value of the key's type that differs from key to key and from every start value.
inline SavedValue sampleValue(std::size_t index) {
    const auto& row = persistence::savedKeys()[index];
    return std::visit(
        [index](auto* where) -> SavedValue {
            using T = std::remove_pointer_t<decltype(where)>;
            const auto n = static_cast<std::int32_t>(index);
            if constexpr (std::is_same_v<T, bool>) return index == persistence::kFirstStartKey || index % 2 == 0;
            else if constexpr (std::is_same_v<T, std::int32_t>) return std::int32_t{40 + n};
            else if constexpr (std::is_same_v<T, std::int64_t>) return std::int64_t{9'007'199'254'740'993} + n;
            else if constexpr (std::is_same_v<T, float>) return 0.25f + static_cast<float>(n);
            else return SaveStore::Text{"Wert " + std::to_string(n) + " \xC3\xA4"};
        },
        row.variable);
}

class SaveGame : public testing_support::SceneFixture {
protected:
    SaveGame() { SaveStore::setEncoding(true); }

    // Every key of the table with its sample value, except the given key.
    void writeSave(std::string_view without = {}) {
        const auto& keys = persistence::savedKeys();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].key == without) continue;
            writeKey(keys[i].key, sampleValue(i));
        }
    }
    void writeKey(std::string_view key, const SavedValue& value) {
        ASSERT_TRUE(std::visit([key](const auto& v) { return SaveStore::Save(key, v); }, value)) << key;
    }
    template <class T>
    T read(std::string_view key) {
        persistence::SaveWorker::instance().wait();
        auto result = SaveStore::TryLoad<T>(key);
        EXPECT_EQ(result.status, LoadStatus::loaded) << key << ": " << result.problem;
        return result.value;
    }
    bool saved(std::string_view key) {
        persistence::SaveWorker::instance().wait();
        return SaveStore::Exists(key);
    }
    void damage(std::string_view key) { std::ofstream(SaveStore::pathOf(key), std::ios::trunc) << "\xEF\xBB\xBFnot a save file"; }

    // The save system alone with the localization component, as the first objects of a scene.
    platform::Scene& loadSaveOnlyScene() {
        return load(R"({"name": "game", "objects": [
            {"name": "Systeme", "components": [
                {"type": "savesystem", "fields": {"locali": "Systeme"}},
                {"type": "Localization"}]},
            {"name": "Titel", "kind": "label", "caption": "main.title"}]})");
    }

    // Both read the whole log, so they wait for a save still writing to it.
    std::size_t warningsNaming(std::string_view key) const {
        persistence::SaveWorker::instance().wait();
        std::size_t count = 0;
        for (const auto& line : log->lines())
            if (line.level == platform::LogLevel::warning && line.text.find("\"" + std::string(key) + "\"") != std::string::npos) ++count;
        return count;
    }
    bool loggedError() const {
        persistence::SaveWorker::instance().wait();
        for (const auto& line : log->lines())
            if (line.level == platform::LogLevel::error) return true;
        return false;
    }
};

}  // namespace savegame_testing
