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

#include <optional>

#include "persistence/game_transfer.h"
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
    // moved aside and the value starts again from its default.
    platform::Panel* Hinweis = nullptr;
    // Its two texts, of which it shows one: a damaged file was moved aside, or
    // (first, as nothing is saved meanwhile) files that could not be read at all
    // for a cause outside them are kept as they are.
    platform::Label* HinweisBeiseite = nullptr;
    platform::Label* HinweisUnlesbar = nullptr;
    // A new game's start found the keys of an earlier game without its
    // first-start marker: the notice says it was kept as a backup (or, in
    // earlierGameNotKept, that it could not be yet), with its level and cash.
    platform::Panel* earlierGameNotice = nullptr;
    platform::Panel* earlierGameKept = nullptr;
    platform::Panel* earlierGameNotKept = nullptr;
    platform::Label* earlierGameLevel = nullptr;
    platform::Label* earlierGameCash = nullptr;
    // Shown in the scene a restore or an import reloaded.
    platform::Panel* replacedNotice = nullptr;

    static constexpr double kPeriodSeconds = 60;

    static void describe(platform::Describer<savesystem>& d);
    void start() override;
    void update() override;

    // Takes the values of all keys now and writes them off the main thread;
    // waits first for a save still in flight. Saves nothing while files of the
    // save could not be read for a cause outside them (see heldBack()).
    void Save();
    // The save when the game ends: Save(), except while a new game still shows
    // its language panel, so that the next start offers the panel again (the
    // autosave saves there all the same).
    void SaveOnQuit();
    // Reads every saved key but the first-start marker into its variable and
    // hands the language to locali; a missing or unreadable key gives its type's
    // default with a warning, and a file that was read and does not decode is
    // moved aside.
    void load();
    void Zahlsetzt(std::int32_t Zahl);

    // Replaces the game by the bundle's (a restore or an import): keeps this one
    // as a backup, saves every key of the bundle all or nothing, and reloads the
    // game scene, which continues from it at once as a program start would (every
    // process-wide value at its start value, then the load). When it fails
    // nothing has changed and the result says why.
    persistence::Replacement replaceGame(const persistence::SaveBundle& bundle);

    // The keys whose files were damaged at the last load, and where each went.
    const std::vector<std::string>& keptAside() const { return keptAside_; }
    // The keys whose files could not be read at all (no permission, no password
    // setting): kept where they are, and no save replaces them with the defaults
    // the game plays with meanwhile. Each save first tries them again; once they
    // read, their saved values come back into the game and saving resumes.
    const std::vector<std::string>& heldBack() const { return heldBack_; }

private:
    void Autosave();
    void saveGame(bool backupWhenDue);
    void keepEarlierGame();
    bool storeEarlierGame();
    void apply(const persistence::SavedKey& row, const persistence::LoadedKey& result);
    void keepAside(std::string_view key);
    void showNotice();
    bool readHeldBackAgain();

    std::vector<std::string> keptAside_;
    std::vector<std::string> heldBack_;
    bool newGame_ = false;  // the start step found no saved game
    // The earlier game found at a new game's start, until it is kept as a backup;
    // nothing is saved before that.
    std::optional<std::vector<persistence::SavedValue>> earlierGame_;
    // This scene's game was replaced on disk; it saves nothing more and ends at the next frame.
    bool replaced_ = false;
    // This scene was loaded by a replacement: its game was put in place just now.
    bool replacement_ = false;
    // The next start of the save system is that of the scene a replacement reloaded.
    static inline bool restartPending_ = false;
};
