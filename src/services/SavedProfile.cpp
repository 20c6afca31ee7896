#include "services/SavedProfile.h"

#include "persistence/SaveStore.h"
#include "persistence/save_keys.h"
#include "persistence/save_worker.h"
#include "platform/game_services/game_services.h"
#include "services/PlayerName.h"

namespace {
template <class T>
std::optional<T> readSaved(const T* variable) {
    for (const auto& row : persistence::savedKeys()) {
        auto* const* where = std::get_if<T*>(&row.variable);
        if (!where || *where != variable) continue;
        auto result = SaveStore::TryLoad<T>(row.key);
        if (result.status == LoadStatus::loaded) return result.value;
        return std::nullopt;
    }
    return std::nullopt;
}
}  // namespace

void SavedProfile::describe(platform::Describer<SavedProfile>& d) {
    d.startFirst();
    d.field("locali", &SavedProfile::locali);
}

void SavedProfile::start() {
    // A save of the game scene may still be writing (the runner's scene 0).
    persistence::SaveWorker::instance().wait();
    SaveStore::setEncoding(true);
    const auto& keys = persistence::savedKeys();
    if (!SaveStore::Exists(keys[persistence::kFirstStartKey].key)) return;
    if (auto language = SaveStore::TryLoad<std::int32_t>(keys[persistence::kLanguageKey].key);
        language.status == LoadStatus::loaded && locali)
        locali->loadLanguage(language.value);

    // The number is drawn by the game scene when the save has none: until then
    // the sign-in keeps its provisional name.
    const auto name = readSaved(&PlayerName::Spielername);
    const auto number = readSaved(&PlayerName::Spielernummer);
    if (!name && !number) return;
    if (name) PlayerName::Spielername = *name;
    if (number) PlayerName::Spielernummer = *number;
    if (PlayerName::hasName()) platform::gameServices().setPlayerName(PlayerName::shownName());
}
