#pragma once
// The saved-game screen, opened from the settings: the list of backups (one is
// restored after a confirmation), the export of the game into a file, and the
// import of one (its name typed, or the file dropped on the window). A restore
// and an import replace the game through the save system, which keeps the game
// before as a backup and continues from the new one at once.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "persistence/BackupRow.h"
#include "persistence/SaveGameMessage.h"
#include "persistence/backups.h"
#include "persistence/save_bundle.h"
#include "persistence/savesystem.h"
#include "platform/component_type.h"
#include "platform/file_drop.h"

class SaveGameScreen final : public platform::Component, public platform::FileDropTarget {
public:
    savesystem* saver = nullptr;
    SaveGameMessage* message = nullptr;
    // The list: a page of rows (the BackupRow components below the screen).
    platform::Button* olderButton = nullptr;
    platform::Button* newerButton = nullptr;
    platform::Panel* noBackups = nullptr;
    // Export: the folder (filled with the documents folder when the screen opens).
    platform::InputField* exportFolder = nullptr;
    // Import: the file's name; a name without a folder is looked for in the export folder.
    platform::InputField* importFile = nullptr;
    // The question before a restore or an import, with the game it brings.
    platform::Panel* confirm = nullptr;
    platform::Panel* confirmRestore = nullptr;
    platform::Panel* confirmImport = nullptr;
    platform::Label* confirmDate = nullptr;
    platform::Label* confirmLevel = nullptr;
    platform::Label* confirmCash = nullptr;

    ~SaveGameScreen() override;
    static void describe(platform::Describer<SaveGameScreen>& d);
    void awake() override;

    void open();
    void older();
    void newer();
    // The backup on the row (0 = the first row of the page): asks before restoring it.
    void choose(std::int32_t row);
    void exportGame();
    // Reads the file named in importFile and asks before loading it.
    void importGame();
    void confirmYes();
    void confirmNo();

    // A file dropped on the window: the screen opens and asks about importing it.
    void fileDropped(const std::filesystem::path& file) override;

private:
    void showPage();
    void ask(persistence::SaveBundle bundle, bool restore);
    std::filesystem::path chosenFolder() const;

    std::vector<BackupRow*> rows_;
    std::vector<persistence::Backup> backups_;
    std::vector<BackupRow::Line> lines_;
    std::size_t page_ = 0;
    std::optional<persistence::SaveBundle> pending_;
};

namespace persistence {
// A folder or file name as the player typed it: "~" is the home folder, and a
// relative name lies in base.
std::filesystem::path playerPath(std::string_view typed, const std::filesystem::path& base);
}  // namespace persistence
