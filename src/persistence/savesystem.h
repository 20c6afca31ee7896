#pragma once
// The save component of the game scene. Its start step runs before every other
// start step (it starts first: see Describer::startFirst) and either loads the
// saved game, language first, or shows the language panel of a new game; so
// every component's start and first frame see the loaded values. From its first
// frame on it saves all keys of the key table every 60 seconds. The values are
// taken in the frame; the files are written on a worker thread (SaveWorker).
#include <cstdint>
#include <string>
#include <vector>

#include "persistence/parallel_load.h"
#include "persistence/save_keys.h"
#include "platform/component_type.h"
#include "platform/localization_component.h"

class savesystem final : public platform::Component {
public:
    // Saved as "erst.txt", whose existence marks a saved game; never changed.
    static inline bool ersterstart = true;
    // The chosen language index, saved as "Sprache.txt".
    static inline std::int32_t interger = 0;
    // When the game was last saved, in seconds since 1970 UTC by the wall clock
    // (0: never), saved as "LastSaved.txt" with every save: the next start measures
    // the time away from it.
    static inline std::int64_t lastSavedUtc = 0;

    // Asks the per-frame step to start the next autosave routine.
    bool wiederStarten = true;
    platform::Panel* Spracheauswählen = nullptr;
    platform::Panel* Main = nullptr;
    platform::Localization* locali = nullptr;
    // A small notice shown when a saved value could not be read: its file was
    // moved aside and the value starts again as in a new game.
    platform::Panel* Hinweis = nullptr;
    // In the notice: each value that was reset, and to what.
    platform::Label* Hinweisliste = nullptr;

    static constexpr double kPeriodSeconds = 60;

    static void describe(platform::Describer<savesystem>& d);
    void start() override;
    void update() override;

    // Takes the values of all keys now and writes them off the main thread;
    // waits first for a save still in flight.
    void Save();
    // The save when the game ends: Save(), except while a new game still shows
    // its language panel, so that the next start offers the panel again (the
    // autosave saves there all the same).
    void SaveOnQuit();
    // Reads every saved key but the first-start marker into its variable and
    // hands the language to locali; a missing key gives its type's default with a
    // warning, an unreadable one its new game's value, and its file is moved aside.
    void load();
    void Zahlsetzt(std::int32_t Zahl);

    // The keys whose files were damaged at the last load, and where each went.
    const std::vector<std::string>& keptAside() const { return keptAside_; }

private:
    void Autosave();
    void apply(const persistence::SavedKey& row, const persistence::LoadedKey& result);
    void keepAside(std::string_view key);
    void listResetValues();

    std::vector<std::string> keptAside_;
    std::vector<std::pair<const persistence::SavedKey*, persistence::SavedValue>> reset_;
    bool newGame_ = false;  // the start step found no saved game
};
