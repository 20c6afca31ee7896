#include "persistence/savesystem.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

#include "persistence/CloudSave.h"
#include "persistence/SaveStore.h"
#include "persistence/backups.h"
#include "persistence/bought_state.h"
#include "persistence/new_game_values.h"
#include "persistence/parallel_load.h"
#include "persistence/save_keys.h"
#include "persistence/save_worker.h"
#include "platform/debug_log.h"
#include "platform/frame_loop.h"
#include "platform/localized_text.h"
#include "platform/ui_handles.h"
#include "platform/wall_clock.h"

namespace {
std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Every file the game reads or writes is in the encoded form. The start step turns
// it on first; Save and load make sure of it too, as both are operations that can
// be called before the start step (the runner's call), and a load in the plain form
// would take every encoded file for damaged and move the whole save aside.
void useEncodedStore() { SaveStore::setEncoding(true); }

}  // namespace

void savesystem::describe(platform::Describer<savesystem>& d) {
    d.startFirst();
    d.value("ersterstart", &ersterstart);
    d.value("interger", &interger);
    d.value("lastSavedUtc", &lastSavedUtc);
    d.field("wiederStarten", &savesystem::wiederStarten);
    d.field("Spracheauswählen", &savesystem::Spracheauswählen);
    d.field("Main", &savesystem::Main);
    d.field("locali", &savesystem::locali);
    d.field("Hinweis", &savesystem::Hinweis);
    d.field("Hinweisliste", &savesystem::Hinweisliste);
    d.field("HinweisBeiseite", &savesystem::HinweisBeiseite);
    d.field("HinweisUnlesbar", &savesystem::HinweisUnlesbar);
    d.field("earlierGameNotice", &savesystem::earlierGameNotice);
    d.field("earlierGameKept", &savesystem::earlierGameKept);
    d.field("earlierGameNotKept", &savesystem::earlierGameNotKept);
    d.field("earlierGameLevel", &savesystem::earlierGameLevel);
    d.field("earlierGameCash", &savesystem::earlierGameCash);
    d.field("replacedNotice", &savesystem::replacedNotice);
    d.operation("Save", &savesystem::Save);
    d.operation("load", &savesystem::load);
    d.operation("Zahlsetzt", &savesystem::Zahlsetzt);
}

void savesystem::start() {
    // A save of an earlier run of this scene may still be writing.
    persistence::SaveWorker::instance().wait();
    useEncodedStore();
    // The scene a restore or an import reloaded starts as the program would.
    replacement_ = std::exchange(restartPending_, false);
    if (replacement_ && loop()) loop()->registry().restoreStartValues();
    if (SaveStore::Exists(persistence::savedKeys()[persistence::kFirstStartKey].key)) {
        platform::log::info("Jo Exsistiert!");
        load();
        if (replacement_) platform::show(replacedNotice);
        return;
    }
    newGame_ = true;
    platform::show(Spracheauswählen);
    platform::hide(Main);
    platform::log::info("Gibt es nicht!");
    keepEarlierGame();
}

void savesystem::update() {
    if (!wiederStarten) return;
    Autosave();
    wiederStarten = false;
}

void savesystem::Autosave() {
    // Re-armed whether or not the save succeeds, so saving resumes once the
    // cause (a full disk, a read-only folder) has gone.
    startRoutine(kPeriodSeconds, [this] {
        saveGame(true);
        wiederStarten = true;
    });
}

void savesystem::Save() { saveGame(false); }

void savesystem::saveGame(bool backupWhenDue) {
    auto& worker = persistence::SaveWorker::instance();
    // The worker of the save before reads the switch: set it only once that is done.
    worker.wait();
    if (replaced_) return;
    useEncodedStore();
    if (!heldBack_.empty() && !readHeldBackAgain()) return;
    if (earlierGame_ && !storeEarlierGame()) {
        platform::log::error("savesystem: nothing is saved while the earlier game found at the start is not kept as a backup");
        return;
    }
    lastSavedUtc = platform::wallClock().now();
    if (!backupWhenDue) {
        worker.submit(persistence::takeSnapshot());
        return;
    }
    // The autosave's values, once they are in place, go to the cloud (when a scene's
    // cloud save asks), and become a backup when the newest is ten minutes old.
    worker.submit(persistence::takeSnapshot(), [now = lastSavedUtc](const std::vector<persistence::SavedValue>& values, bool saved) {
        if (saved) persistence::sendToCloud(values, now);
        if (!saved || !persistence::backupDue(now)) return;
        // Quiet when it works: the name holds the wall-clock time, which would make every log differ.
        const auto kept = persistence::writeBackup(values, now);
        if (!kept.name) platform::log::error("savesystem: no backup could be taken: " + kept.problem);
    });
}

void savesystem::SaveOnQuit() {
    if (newGame_ && platform::isShown(Spracheauswählen)) {
        platform::log::info("savesystem: the language of the new game is not chosen yet; nothing is saved on quit");
        return;
    }
    Save();
}

void savesystem::load() {
    persistence::SaveWorker::instance().wait();
    useEncodedStore();
    const auto& keys = persistence::savedKeys();
    auto loaded = persistence::readSavedKeys();
    keptAside_.clear();
    reset_.clear();
    heldBack_.clear();
    apply(keys[persistence::kLanguageKey], loaded[persistence::kLanguageKey]);
    if (locali) {
        locali->loadLanguage(interger);
        locali->refreshBindings();
    }
    for (std::size_t i = persistence::kLanguageKey + 1; i < keys.size(); ++i) apply(keys[i], loaded[i]);
    persistence::restoreBoughtState();
    // The text runner's clock goes on from the time of the save (the window's is the real one).
    // A game just put in place counts from now, and the clock runs on as it was.
    if (lastSavedUtc > 0 && !replacement_) platform::wallClock().resumeFrom(lastSavedUtc);
    showNotice();
}

void savesystem::showNotice() {
    if (keptAside_.empty() && heldBack_.empty()) return;
    // A cause outside the files comes first: until it is gone nothing is saved.
    const bool outside = !heldBack_.empty();
    if (HinweisBeiseite) HinweisBeiseite->setShown(!outside);
    if (HinweisUnlesbar) HinweisUnlesbar->setShown(outside);
    // Beside the damaged files' text: each value that was reset, and to what.
    if (Hinweisliste) Hinweisliste->setShown(!outside);
    if (!outside) listResetValues();
    platform::show(Hinweis);
}

// True once no file is held back any more: the files that read again bring their
// saved values back (into the game, or into the earlier game's backup) before the
// save that would otherwise replace them.
bool savesystem::readHeldBackAgain() {
    std::vector<std::string> still;
    for (const auto& key : heldBack_) {
        const persistence::SavedKey* row = persistence::findSavedKey(key);
        if (!row) continue;
        const auto result = persistence::readSavedKey(*row);
        if (result.status == LoadStatus::unreadable) {
            still.push_back(key);
            continue;
        }
        platform::log::info("savesystem: key " + quoted(row->key) + " can be read again");
        if (earlierGame_) {
            // An earlier game's value belongs in its backup, not in the new game.
            const auto index = static_cast<std::size_t>(row - persistence::savedKeys().data());
            if (result.status == LoadStatus::damaged) keepAside(row->key);
            (*earlierGame_)[index] = result.status == LoadStatus::loaded ? result.value : persistence::missingValueOf(*row);
        } else {
            apply(*row, result);
        }
    }
    heldBack_ = std::move(still);
    if (heldBack_.empty()) return true;
    platform::log::warning("savesystem: nothing is saved while " + std::to_string(heldBack_.size()) +
                           (heldBack_.size() == 1 ? " file of the save cannot be read (key " : " files of the save cannot be read (keys ") +
                           quoted(std::string_view(heldBack_.front())) + (heldBack_.size() == 1 ? "" : " and more") +
                           "); they keep the saved game as it is");
    return false;
}

// A key that is not there gives its type's default (a key added since the first
// release: the value a new game starts with); one that cannot be read starts as
// in a new game, so a damaged file costs no more than it must.
void savesystem::apply(const persistence::SavedKey& row, const persistence::LoadedKey& result) {
    switch (result.status) {
        case LoadStatus::loaded: persistence::assign(row.variable, result.value); return;
        case LoadStatus::missing:
            platform::log::warning("savesystem: key " + quoted(row.key) + " does not exist; using the default value");
            persistence::assign(row.variable, persistence::missingValueOf(row));
            return;
        case LoadStatus::damaged: {
            platform::log::warning("savesystem: key " + quoted(row.key) + " cannot be read (" + result.problem +
                                   "); using the value of a new game");
            keepAside(row.key);
            const persistence::SavedValue fresh = persistence::newGameValueOf(row);
            persistence::assign(row.variable, fresh);
            reset_.emplace_back(&row, fresh);
            return;
        }
        case LoadStatus::unreadable:
            // The content was never seen: the file may hold the player's value whole.
            platform::log::warning("savesystem: key " + quoted(row.key) + " " + result.problem +
                                   "; using the default value, its file is kept as it is and nothing is saved over it"
                                   " until it can be read");
            heldBack_.push_back(std::string(row.key));
            persistence::assign(row.variable, persistence::missingValueOf(row));
            return;
    }
}

namespace {
// The notice's name of a saved value: its own text, the item of an inventory
// slot, or the key itself for one the tables do not name.
platform::TextArg valueName(std::string_view key) {
    const platform::LanguageTable* table = platform::languageTables().current();
    const std::string own = "savekey." + std::string(key);
    if (table && table->texts.contains(own)) return platform::TextArg::key(own);
    for (const char* kind : {"ClosedBeta", "OpenBeta", "Hoboday"}) {
        const std::string_view k(kind);
        if (key.starts_with(k) && key.ends_with(".txt")) {
            const std::string_view slot = key.substr(k.size(), key.size() - k.size() - 4);
            if (slot.find_first_not_of("0123456789") != std::string_view::npos) continue;
            return platform::TextArg::key("savekey.item", {std::string(kind), std::int64_t{slot.empty() ? 1 : std::stoll(std::string(slot))}});
        }
    }
    return std::string(key);
}

// What it starts from now, as the notice writes it.
platform::TextArg valueText(const persistence::SavedKey& row, const persistence::SavedValue& value) {
    return std::visit(
        [&row](const auto& v) -> platform::TextArg {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) return platform::TextArg::key(v ? "notice.yes" : "notice.no");
            else if constexpr (std::is_same_v<V, float>) return static_cast<double>(v);
            else if constexpr (std::is_same_v<V, SaveStore::Text>) return v ? *v : std::string();
            else if (row.key == "Geld3.txt" || row.key == "BankGeld3.txt") return platform::TextArg::key("price", {std::int64_t{v}});
            else return std::int64_t{v};
        },
        value);
}
}  // namespace

void savesystem::listResetValues() {
    std::string lines;
    for (const auto& [row, value] : reset_) {
        if (!lines.empty()) lines += '\n';
        lines += platform::localizedText("notice.reset_line", {valueName(row->key), valueText(*row, value)});
    }
    platform::setText(Hinweisliste, lines);
}

// The damaged file goes where the next autosave cannot overwrite it.
void savesystem::keepAside(std::string_view key) {
    if (auto where = SaveStore::KeepAside(key)) {
        platform::log::warning("savesystem: the unreadable file of key " + quoted(key) + " was kept as " + where->string());
        keptAside_.push_back(std::string(key));
    } else {
        platform::log::error("savesystem: the unreadable file of key " + quoted(key) +
                             " could not be moved aside; the next autosave replaces it");
    }
}

void savesystem::Zahlsetzt(std::int32_t Zahl) { interger = Zahl; }

persistence::Replacement savesystem::replaceGame(const persistence::SaveBundle& bundle) {
    persistence::SaveWorker::instance().wait();
    if (replaced_) return {false, std::nullopt, "the game is already being replaced"};
    useEncodedStore();
    const auto current = persistence::takeSnapshot();
    auto result = persistence::replaceSavedGame(bundle, &current, platform::wallClock().now());
    if (!result.done) {
        platform::log::error("savesystem: the saved game was not replaced, nothing changed: " + result.problem);
        return result;
    }
    platform::log::info("savesystem: the game was replaced by the one saved at " + persistence::utcTimeText(bundle.savedAt) +
                        "; the game before it was kept as backup " + result.keptAs.value_or(""));
    replaced_ = true;
    earlierGame_.reset();
    if (platform::FrameLoop* frames = loop(); frames && frames->scene()) {
        restartPending_ = true;
        frames->cancelRoutinesOf(*this);
        frames->requestScene(frames->scene()->index);
    } else {
        // Outside a frame loop (a tool, a test) the values are loaded in place.
        replaced_ = false;
        load();
    }
    return result;
}

// A first-start marker that is missing while other keys are saved is an earlier
// game, not a new one: its keys go into a backup before the new game saves over them.
void savesystem::keepEarlierGame() {
    const auto& keys = persistence::savedKeys();
    if (std::none_of(keys.begin() + 1, keys.end(), [](const persistence::SavedKey& row) { return SaveStore::Exists(row.key); }))
        return;
    const auto loaded = persistence::readSavedKeys();
    std::vector<persistence::SavedValue> values;
    std::size_t found = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& key = loaded[i];
        if (i == persistence::kFirstStartKey) {
            values.push_back(true);
            continue;
        }
        if (key.status != LoadStatus::missing) ++found;
        if (key.status == LoadStatus::damaged) keepAside(keys[i].key);
        // Content never seen may be whole: the backup waits until it can be read.
        if (key.status == LoadStatus::unreadable) {
            platform::log::warning("savesystem: key " + quoted(keys[i].key) + " of the earlier game " + key.problem +
                                   "; it is kept as it is and nothing is saved until it can be read");
            heldBack_.push_back(std::string(keys[i].key));
        }
        values.push_back(key.status == LoadStatus::loaded ? key.value : persistence::missingValueOf(keys[i]));
    }
    platform::log::warning("savesystem: " + quoted(keys[persistence::kFirstStartKey].key) + " is missing, but " +
                           std::to_string(found) + " keys of an earlier game are saved; it is kept as a backup");
    persistence::SaveBundle earlier;
    earlier.values = values;
    earlierGame_ = std::move(values);
    const bool kept = heldBack_.empty() && storeEarlierGame();
    if (earlierGameKept) earlierGameKept->setShown(kept);
    if (earlierGameNotKept) earlierGameNotKept->setShown(!kept);
    const platform::NumberFormat& format = platform::currentNumberFormat();
    if (earlierGameLevel) earlierGameLevel->setText(format.integer(earlier.level()));
    if (earlierGameCash) earlierGameCash->setText(format.money(earlier.cash()));
    platform::show(earlierGameNotice);
}

bool savesystem::storeEarlierGame() {
    const auto kept = persistence::writeBackup(*earlierGame_, platform::wallClock().now());
    if (!kept.name) {
        platform::log::error("savesystem: the earlier game could not be kept as a backup: " + kept.problem);
        return false;
    }
    platform::log::info("savesystem: the earlier game was kept as backup " + *kept.name);
    earlierGame_.reset();
    return true;
}
