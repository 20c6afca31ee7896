// Backups, export and import on the shipped game scene: the autosave's backups,
// a restore and an import that continue at once from the game they bring, bad
// files refused with their fault, and an earlier game without its first-start
// marker kept before a new game saves over it.
#include <cstdlib>
#include <map>

#include "core/Stats.h"
#include "platform/localized_text.h"
#include "core/levelmanager.h"
#include "persistence/SaveGameScreen.h"
#include "persistence/backups.h"
#include "persistence/save_bundle.h"
#include "platform/file_drop.h"
#include "platform/files.h"
#include "platform/wall_clock.h"
#include "savegame_fixture.h"
#include "support/bundle_edit.h"
#include "support/full_disk.h"

namespace {

using platform::LogLevel;
using savegame_testing::sampleValue;

std::int64_t sampleCash() { return std::get<std::int64_t>(sampleValue(5)); }

class GameBackups : public savegame_testing::SaveGame {
protected:
    GameBackups() {
        // The export folder defaults to the documents folder: the test's own.
        ::setenv("HOME", dataDir.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        // The time of day moves with the frames, as in the text runner.
        platform::setWallClock(std::make_unique<platform::VirtualWallClock>(clock));
    }
    ~GameBackups() override { platform::setWallClock(std::make_unique<platform::SystemWallClock>()); }

    // A continued game with the sample save, in its first frame.
    void continueSampleGame() {
        writeSave();
        // The first language, and no tower income to change the cash while time passes.
        writeKey("Sprache.txt", std::int32_t{0});
        writeKey("Etagen", std::int32_t{0});
        // Saved a moment ago: the clock of the day goes on from there.
        writeKey("LastSaved.txt", persistence::secondsNow());
        loadGameScene();
        frames(1);
    }
    std::size_t backupCount() {
        persistence::SaveWorker::instance().wait();
        return persistence::listBackups().size();
    }
    SaveGameScreen& screen() { return the<SaveGameScreen>(); }
    bool shown(const std::string& path) { return object(path).active(); }
    bool loggedStartingWith(LogLevel level, const std::string& start) {
        persistence::SaveWorker::instance().wait();
        for (const auto& line : log->lines())
            if (line.level == level && line.text.starts_with(start)) return true;
        return false;
    }

    // Every save file of the data folder (not the backups) with its decoded value.
    std::map<std::string, std::string> savedFiles() {
        persistence::SaveWorker::instance().wait();
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
            const auto name = entry.path().filename().string();
            if (!entry.is_regular_file() || platform::isReplacementLeftover(name)) continue;
            std::string content;
            platform::readWholeFile(entry.path(), content);
            files[name] = content;
        }
        return files;
    }
    // Beside the data folder's own files, in a folder of the test's.
    std::filesystem::path writeBundleFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dataDir / "imports");
        const auto file = dataDir / "imports" / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

TEST_F(GameBackups, TheAutosaveTakesABackupWhenTheNewestIsTenMinutesOld) {
    continueSampleGame();
    EXPECT_EQ(backupCount(), 0u);
    wait(61);
    ASSERT_EQ(backupCount(), 1u);
    const auto first = persistence::readBackup(persistence::listBackups()[0].name);
    ASSERT_TRUE(first.bundle) << first.problem;
    EXPECT_EQ(first.bundle->cash(), sampleCash());
    wait(8 * 61);
    EXPECT_EQ(backupCount(), 1u);
    wait(2 * 61);
    EXPECT_EQ(backupCount(), 2u);
    EXPECT_FALSE(loggedError());
}

TEST_F(GameBackups, ARestoreContinuesFromTheBackupAtOnceAsAProgramStartWould) {
    continueSampleGame();
    wait(61);
    ASSERT_EQ(backupCount(), 1u);
    Stats::Geld = 777;
    Stats::BankLevel = 3;  // not saved: a program start rebuilds it from the upgrades
    // Hours later: a restored game pays no earnings for the time since its backup,
    // or the same backup restored again and again would pay them each time.
    platform::wallClock().move(5 * 3600);

    screen().open();
    EXPECT_TRUE(shown("Canvas/Spielstand/Zeile1"));
    EXPECT_FALSE(shown("Canvas/Spielstand/Zeile2"));
    EXPECT_EQ(label("Canvas/Spielstand/Zeile1/Bargeld").text(), platform::currentNumberFormat().money(sampleCash()));
    press("Canvas/Spielstand/Zeile1");
    EXPECT_TRUE(shown("Canvas/Spielstand/Bestaetigen/FrageSicherung"));
    EXPECT_FALSE(shown("Canvas/Spielstand/Bestaetigen/FrageImport"));
    EXPECT_EQ(label("Canvas/Spielstand/Bestaetigen/BargeldWert").text(), platform::currentNumberFormat().money(sampleCash()));
    press("Canvas/Spielstand/Bestaetigen/Ja");
    frames(1);

    EXPECT_EQ(Stats::Geld, sampleCash());
    EXPECT_EQ(Stats::BankGeld, std::get<std::int64_t>(sampleValue(6)));
    EXPECT_EQ(Stats::BankLevel, (std::get<bool>(sampleValue(13)) ? 1 : 0) + (std::get<bool>(sampleValue(14)) ? 1 : 0));
    EXPECT_FALSE(shown("Canvas/Abwesend"));
    EXPECT_EQ(savesystem::lastSavedUtc, platform::wallClock().now());
    EXPECT_TRUE(shown("Canvas/SpielstandGeladen"));
    EXPECT_TRUE(shown("Canvas/Main"));
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), sampleCash());
    // The game it replaced is the newest backup.
    ASSERT_EQ(backupCount(), 2u);
    EXPECT_EQ(persistence::readBackup(persistence::listBackups()[0].name).bundle->cash(), 777);
    // And the game goes on: the next autosave saves the restored game.
    Stats::Geld += 1;
    wait(61);
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), sampleCash() + 1);
}

TEST_F(GameBackups, ADroppedFileIsImportedAfterTheQuestion) {
    continueSampleGame();
    Stats::Geld = 31337;
    levelmanager::Level = 12;
    levelmanager::XP = 0;  // no level up in the first frame
    const auto file = writeBundleFile("elsewhere.json", *persistence::writeBundle(persistence::takeSnapshot(), 1'772'360'100).text);
    Stats::Geld = 5;
    ASSERT_TRUE(platform::dropFile(file));
    EXPECT_TRUE(shown("Canvas/Spielstand/Bestaetigen/FrageImport"));
    EXPECT_EQ(label("Canvas/Spielstand/Bestaetigen/LevelWert").text(), "12");
    EXPECT_EQ(input("Canvas/Spielstand/Datei").text(), file.string());

    // No: nothing changes.
    press("Canvas/Spielstand/Bestaetigen/Nein");
    frames(1);
    EXPECT_EQ(Stats::Geld, 5);
    EXPECT_EQ(backupCount(), 0u);

    press("Canvas/Spielstand/Importieren");
    press("Canvas/Spielstand/Bestaetigen/Ja");
    frames(1);
    EXPECT_EQ(Stats::Geld, 31337);
    EXPECT_EQ(levelmanager::Level, 12);
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), 31337);
    EXPECT_EQ(backupCount(), 1u);
}

TEST_F(GameBackups, ABadFileIsRefusedWithItsFaultAndNothingChanges) {
    continueSampleGame();
    wait(61);
    const std::string good = *persistence::writeBundle(persistence::takeSnapshot(), 1'772'360'100).text;
    const auto cash = "\"value\":" + std::to_string(sampleCash());
    struct Case {
        const char* name;
        std::string content;  // none: no such file
        const char* shownText;
    };
    const std::vector<Case> cases = {
        {"missing.json", "", "Unlesbar"},
        {"notes.txt", "Meine Notizen", "KeinSpielstand"},
        {"newer.json", testing_support::resealed(good, "\"version\":1", "\"version\":2"), "Neuer"},
        {"cut.json", good.substr(0, 1000), "Beschaedigt"},
        {"wrong.json", testing_support::resealed(good, cash, "\"value\":true"), "Ungueltig"},
    };
    // The details name the file, and the key at fault where there is one.
    const std::map<std::string, std::string> keyAtFault = {{"wrong.json", "\n\"Geld3.txt\""}};
    const auto before = savedFiles();
    const auto geld = Stats::Geld;
    screen().open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.empty()) writeBundleFile(c.name, c.content);
        // A name without a folder is looked for in the export folder.
        input("Canvas/Spielstand/Ordner").setText((dataDir / "imports").string());
        input("Canvas/Spielstand/Datei").setText(c.name);
        press("Canvas/Spielstand/Importieren");
        EXPECT_FALSE(shown("Canvas/Spielstand/Bestaetigen"));
        EXPECT_TRUE(shown(std::string("Canvas/Spielstand/Meldung/") + c.shownText));
        const auto file = (dataDir / "imports" / c.name).string();
        EXPECT_EQ(label("Canvas/Spielstand/Meldung/Details").text(),
                  keyAtFault.contains(c.name) ? file + keyAtFault.at(c.name) : file);
        press("Canvas/Spielstand/Meldung/OK");
        frames(1);
        EXPECT_EQ(savedFiles(), before);
        EXPECT_EQ(Stats::Geld, geld);
        EXPECT_EQ(backupCount(), 1u);
    }
}

TEST_F(GameBackups, AReplacementThatCannotBeWrittenChangesNothing) {
    continueSampleGame();
    wait(61);
    ASSERT_EQ(backupCount(), 1u);
    Stats::Geld = 4;
    screen().open();
    press("Canvas/Spielstand/Zeile1");
    const auto before = savedFiles();
    withFullDisk([&] {
        press("Canvas/Spielstand/Bestaetigen/Ja");
        return 0;
    });
    frames(1);
    EXPECT_TRUE(shown("Canvas/Spielstand/Meldung/NichtErsetzt"));
    EXPECT_EQ(savedFiles(), before);
    EXPECT_EQ(Stats::Geld, 4);
    EXPECT_EQ(backupCount(), 1u);
    EXPECT_TRUE(loggedStartingWith(LogLevel::error, "savesystem: the saved game was not replaced, nothing changed: the game there now could not be kept as a backup first"));
}

TEST_F(GameBackups, ExportWritesTheGameIntoTheFolderAndShowsThePath) {
    continueSampleGame();
    Stats::Geld = 123;
    screen().open();
    // The documents folder to start with: here the home folder, as it has no Documents.
    EXPECT_EQ(input("Canvas/Spielstand/Ordner").text(), dataDir.string());
    input("Canvas/Spielstand/Ordner").setText("~/exports");
    press("Canvas/Spielstand/Exportieren");
    EXPECT_TRUE(shown("Canvas/Spielstand/Meldung/Exportiert"));
    const std::filesystem::path file = label("Canvas/Spielstand/Meldung/Details").text();
    EXPECT_EQ(file.parent_path(), dataDir / "exports");
    EXPECT_TRUE(file.filename().string().starts_with("pfand-")) << file;
    const auto read = persistence::readBundleFile(file);
    ASSERT_TRUE(read.bundle) << read.problem;
    EXPECT_EQ(read.bundle->cash(), 123);  // the game as it is, not as last saved

    // A folder that cannot be made: said so.
    std::ofstream(dataDir / "blocked") << "a file";
    input("Canvas/Spielstand/Ordner").setText((dataDir / "blocked" / "sub").string());
    press("Canvas/Spielstand/Exportieren");
    EXPECT_TRUE(shown("Canvas/Spielstand/Meldung/NichtExportiert"));
}

TEST_F(GameBackups, TheListPagesThroughManyBackups) {
    writeSave();
    for (int i = 0; i < 13; ++i) persistence::writeBackup(persistence::takeSnapshot(), persistence::secondsNow() - 3600 + i);
    loadGameScene();
    frames(1);
    screen().open();
    EXPECT_FALSE(button("Canvas/Spielstand/Neuere").pressable());
    EXPECT_TRUE(button("Canvas/Spielstand/Aeltere").pressable());
    press("Canvas/Spielstand/Aeltere");
    press("Canvas/Spielstand/Aeltere");
    EXPECT_TRUE(shown("Canvas/Spielstand/Zeile2"));  // 12 backups: 5 + 5 + 2
    EXPECT_FALSE(shown("Canvas/Spielstand/Zeile3"));
    EXPECT_FALSE(button("Canvas/Spielstand/Aeltere").pressable());
    EXPECT_TRUE(button("Canvas/Spielstand/Neuere").pressable());
    EXPECT_FALSE(shown("Canvas/Spielstand/Leer"));
}

TEST_F(GameBackups, AnEarlierGameWithoutItsMarkerIsKeptBeforeTheNewGameSaves) {
    writeSave("erst.txt");
    loadGameScene();
    frames(1);
    // The new game's flow, with the notice on top of it.
    EXPECT_TRUE(logged(LogLevel::info, "Gibt es nicht!"));
    EXPECT_TRUE(shown("Canvas/Spracheauswählen"));
    EXPECT_TRUE(shown("Canvas/FruehererSpielstand/Gesichert"));
    EXPECT_FALSE(shown("Canvas/FruehererSpielstand/NichtGesichert"));
    EXPECT_EQ(label("Canvas/FruehererSpielstand/BargeldWert").text(), platform::currentNumberFormat().money(sampleCash()));
    ASSERT_EQ(backupCount(), 1u);
    press("Canvas/FruehererSpielstand/OK");
    chooseFirstLanguage();
    wait(61);
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), 1);  // the new game has saved

    // The earlier game comes back from its backup; the new game's autosave took none, ten minutes have not passed.
    EXPECT_EQ(backupCount(), 1u);
    screen().open();
    press("Canvas/Spielstand/Zeile1");
    press("Canvas/Spielstand/Bestaetigen/Ja");
    frames(1);
    EXPECT_EQ(Stats::Geld, sampleCash());
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), sampleCash());
}

TEST_F(GameBackups, AnEarlierGameThatCannotBeKeptYetHoldsTheSaves) {
    writeSave("erst.txt");
    std::ofstream(dataDir / "backups") << "in the way";
    loadGameScene();
    frames(1);
    EXPECT_TRUE(shown("Canvas/FruehererSpielstand/NichtGesichert"));
    EXPECT_FALSE(shown("Canvas/FruehererSpielstand/Gesichert"));
    press("Canvas/FruehererSpielstand/OK");
    chooseFirstLanguage();
    wait(61);
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), sampleCash());
    EXPECT_FALSE(saved("erst.txt"));
    EXPECT_TRUE(logged(LogLevel::error, "savesystem: nothing is saved while the earlier game found at the start is not kept as a backup"));

    // Once a backup can be written, the earlier game goes into it and the new game saves.
    std::filesystem::remove(dataDir / "backups");
    wait(61);
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), 1);
    ASSERT_GE(backupCount(), 1u);
    EXPECT_EQ(persistence::readBackup(persistence::listBackups().back().name).bundle->cash(), sampleCash());
}

TEST_F(GameBackups, ANewGameWithNothingSavedShowsNoNotice) {
    loadGameScene();
    frames(1);
    EXPECT_FALSE(shown("Canvas/FruehererSpielstand"));
    EXPECT_EQ(backupCount(), 0u);
}

}  // namespace
