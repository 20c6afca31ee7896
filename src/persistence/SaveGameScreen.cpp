/*
 * Runs the saved-game screen: lists backups page by page, exports the running game and brings in a
 * backup or a file. Opening reads every backup once to build lines_, which runs parallel to
 * backups_, so one index serves both. Restoring and importing, by button or by a dropped file,
 * meet in ask, which parks the bundle in pending_ and shows the confirmation. Only confirmYes then
 * replaces the game; confirmNo drops the bundle. Failures to read, write or replace go to the
 * message panel.
 */
#include "persistence/SaveGameScreen.h"

#include <array>
#include <cstdlib>
#include <ctime>

#include "persistence/save_worker.h"
#include "platform/debug_log.h"
#include "platform/documents_folder.h"
#include "platform/files.h"
#include "platform/localized_text.h"
#include "platform/ui_handles.h"
#include "platform/wall_clock.h"
#include "services/component_walk.h"

namespace {

// "pfand-2026-03-01-101500.json" at the local time; "-2" and on when that exists.
std::filesystem::path exportFileIn(const std::filesystem::path& folder, std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&time, &local);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d-%H%M%S", &local);
    // Any state other than absent moves on to the next number, so a path that cannot be checked is
    // not taken for free. The search ends at 100, whose name is returned whatever its state, so
    // the loop cannot run forever.
    for (int number = 1;; ++number) {
        auto file = folder / ("pfand-" + std::string(stamp.data()) + (number == 1 ? "" : "-" + std::to_string(number)) + ".json");
        if (number == 100 || platform::checkPath(file).state == platform::PathState::absent) return file;
    }
}

// Returns a view into the given text, which must outlive it. Line ends are cut only at the back,
// where a pasted path may carry one.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// What the message shows below its text: the file, and the key at fault. Both
// read the same in every language; the whole reason is in the log.
std::string faultDetails(const std::string& file, const persistence::BundleRead& read) {
    return read.key.empty() ? file : file + "\n\"" + read.key + "\"";
}

}  // namespace

namespace persistence {
// Turns typed text into a path: "~" and "~/" mean the home folder, and a relative path is taken
// from base. "~name/x" is not expanded and counts as relative.
std::filesystem::path playerPath(std::string_view typed, const std::filesystem::path& base) {
    typed = trimmed(typed);
    std::filesystem::path path;
    if (typed == "~" || typed.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        // Skips the slash as well: from "~/saves" only "saves" is appended, since appending
        // "/saves", an absolute path, would discard the home folder. A lone "~" has just one
        // character to skip. Without HOME the result is relative and lands below base.
        path = std::filesystem::path(home ? home : "") / std::filesystem::path(std::string(typed.substr(typed.size() > 1 ? 2 : 1)));
    } else {
        path = std::string(typed);
    }
    return path.is_absolute() ? path : base / path;
}
}  // namespace persistence

void SaveGameScreen::describe(platform::Describer<SaveGameScreen>& d) {
    d.field("saver", &SaveGameScreen::saver);
    d.field("message", &SaveGameScreen::message);
    d.field("olderButton", &SaveGameScreen::olderButton);
    d.field("newerButton", &SaveGameScreen::newerButton);
    d.field("noBackups", &SaveGameScreen::noBackups);
    d.field("exportFolder", &SaveGameScreen::exportFolder);
    d.field("importFile", &SaveGameScreen::importFile);
    d.field("confirm", &SaveGameScreen::confirm);
    d.field("confirmRestore", &SaveGameScreen::confirmRestore);
    d.field("confirmImport", &SaveGameScreen::confirmImport);
    d.field("confirmDate", &SaveGameScreen::confirmDate);
    d.field("confirmLevel", &SaveGameScreen::confirmLevel);
    d.field("confirmCash", &SaveGameScreen::confirmCash);
    d.operation("open", &SaveGameScreen::open);
    d.operation("older", &SaveGameScreen::older);
    d.operation("newer", &SaveGameScreen::newer);
    d.operation("choose", &SaveGameScreen::choose);
    d.operation("exportGame", &SaveGameScreen::exportGame);
    d.operation("importGame", &SaveGameScreen::importGame);
    d.operation("confirmYes", &SaveGameScreen::confirmYes);
    d.operation("confirmNo", &SaveGameScreen::confirmNo);
}

SaveGameScreen::~SaveGameScreen() {
    // Unregisters only itself; another target set in the meantime stays.
    if (platform::fileDropTarget() == this) platform::setFileDropTarget(nullptr);
}

void SaveGameScreen::awake() {
    // The order found here is the order of the rows on a page, and the row number given to choose
    // counts in it.
    rows_ = services::componentsBelow<BackupRow>(object());
    platform::setFileDropTarget(this);
}

void SaveGameScreen::open() {
    // A backup the autosave may be taking right now belongs in the list.
    persistence::SaveWorker::instance().wait();
    backups_ = persistence::listBackups();
    lines_.clear();
    for (const auto& backup : backups_) {
        const auto read = persistence::readBackup(backup.name);
        // An unreadable backup still gets its line, without a level, so that lines_ and backups_
        // keep the same positions.
        BackupRow::Line line{backup.takenAt, std::nullopt, 0};
        if (read.bundle) {
            line.level = read.bundle->level();
            line.cash = read.bundle->cash();
        }
        lines_.push_back(line);
    }
    page_ = 0;
    // Fills in the default only when the field is empty; a folder the player typed stays when the
    // screen is opened again.
    if (exportFolder && exportFolder->text().empty()) exportFolder->setText(platform::documentsFolder().string());
    platform::hide(confirm);
    showPage();
    object().show();
}

void SaveGameScreen::showPage() {
    const std::size_t perPage = rows_.size();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // With 3 rows and 7 backups, page_ 2 starts at 6: the first row shows the last backup, and
        // the other two, at 7 and 8, are cleared.
        const std::size_t at = page_ * perPage + i;
        if (at < lines_.size()) rows_[i]->fill(lines_[at]);
        else rows_[i]->clear();
    }
    platform::setPressable(newerButton, page_ > 0);
    // Pressable while a backup lies beyond this page: with 3 rows and 7 backups, page_ 1 gives 6 <
    // 7, yes, and page_ 2 gives 9 < 7, no.
    platform::setPressable(olderButton, perPage > 0 && (page_ + 1) * perPage < lines_.size());
    // One page needs no paging.
    const bool pages = lines_.size() > perPage;
    if (newerButton) newerButton->setShown(pages);
    if (olderButton) olderButton->setShown(pages);
    if (noBackups) noBackups->setShown(lines_.empty());
}

void SaveGameScreen::older() {
    if ((page_ + 1) * rows_.size() < lines_.size()) ++page_;
    showPage();
}

void SaveGameScreen::newer() {
    if (page_ > 0) --page_;
    showPage();
}

// The row counts on the visible page: row 2 of page_ 1 with 3 rows is backup 5. Rows past the end
// of the list are ignored.
void SaveGameScreen::choose(std::int32_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
    const std::size_t at = page_ * rows_.size() + static_cast<std::size_t>(row);
    if (at >= backups_.size()) return;
    // Read again, because open kept only the line's date, level and cash, not the bundle.
    auto read = persistence::readBackup(backups_[at].name);
    if (!read.bundle) {
        platform::log::error("saved game: backup " + backups_[at].name + " cannot be restored: " + read.problem);
        if (message) message->show(SaveGameMessage::outcomeOf(read.fault), faultDetails(backups_[at].name, read));
        return;
    }
    ask(std::move(*read.bundle), true);
}

void SaveGameScreen::exportGame() {
    // The game as it is now, which is newer than the last autosave.
    const std::int64_t now = platform::wallClock().now();
    const auto bundle = persistence::writeBundle(persistence::takeSnapshot(), now);
    const auto folder = chosenFolder();
    const auto file = exportFileIn(folder, now);
    // Carries the first failure through the steps: the bundle, then the folder, then the file.
    // Each step runs only if the one before succeeded, and an empty text at the end means the
    // export worked.
    std::string problem = bundle.problem;
    if (bundle.text) {
        if (auto made = platform::createFolders(folder); !made.ok()) problem = made.error;
        else if (auto written = platform::replaceWholeFile(file, *bundle.text); !written.ok()) problem = written.error;
    }
    if (!problem.empty()) {
        platform::log::error("saved game: the export failed: " + problem);
        if (message) message->show(SaveGameMessage::Outcome::cannotExport, folder.string());
        return;
    }
    platform::log::info("saved game: exported to " + file.string());
    if (message) message->show(SaveGameMessage::Outcome::exported, file.string());
}

void SaveGameScreen::importGame() {
    if (!importFile || trimmed(importFile->text()).empty()) return;
    // A bare file name is looked for in the chosen export folder, so a file exported there can be
    // imported by its name alone.
    const auto file = persistence::playerPath(importFile->text(), chosenFolder());
    auto read = persistence::readBundleFile(file);
    if (!read.bundle) {
        platform::log::error("saved game: " + file.string() + " cannot be imported: " + read.problem);
        if (message) message->show(SaveGameMessage::outcomeOf(read.fault), faultDetails(file.string(), read));
        return;
    }
    ask(std::move(*read.bundle), false);
}

// Shows what would be loaded and waits; the running game is untouched until confirmYes. A later
// call replaces the bundle still waiting.
void SaveGameScreen::ask(persistence::SaveBundle bundle, bool restore) {
    platform::setText(confirmDate, persistence::localDateTimeText(bundle.savedAt));
    platform::setText(confirmLevel, platform::currentNumberFormat().integer(bundle.level()));
    platform::setText(confirmCash, platform::currentNumberFormat().money(bundle.cash()));
    if (confirmRestore) confirmRestore->setShown(restore);
    if (confirmImport) confirmImport->setShown(!restore);
    // Moved last, since the labels above still read from the bundle.
    pending_ = std::move(bundle);
    platform::show(confirm);
}

void SaveGameScreen::confirmYes() {
    platform::hide(confirm);
    if (!pending_ || !saver) return;
    const auto bundle = std::move(*pending_);
    // Emptied before the replacement, so a second press finds nothing to load, even after a
    // failure.
    pending_.reset();
    // On success the game scene reloads with the new game before the next frame.
    const auto replaced = saver->replaceGame(bundle);
    // The save system has logged the cause; the player's language has no words for a system's error.
    if (!replaced.done && message) message->show(SaveGameMessage::Outcome::notReplaced, {});
}

void SaveGameScreen::confirmNo() {
    pending_.reset();
    platform::hide(confirm);
}

void SaveGameScreen::fileDropped(const std::filesystem::path& file) {
    // Opens a hidden screen first, so that the list is filled and the confirmation appears on a
    // visible screen. An open one keeps its page.
    if (!object().shown()) open();
    if (importFile) importFile->setText(file.string());
    // Reads the path back from the entry field, so the field has to be set first.
    importGame();
}

std::filesystem::path SaveGameScreen::chosenFolder() const {
    const auto documents = platform::documentsFolder();
    if (!exportFolder || trimmed(exportFolder->text()).empty()) return documents;
    // A relative folder is taken from the documents folder: "saves" means the folder of that name
    // inside it.
    return persistence::playerPath(exportFolder->text(), documents);
}
