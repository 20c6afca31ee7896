// The game's save and load on the real scene: a first start, a continued one, and
// saves that go wrong.

#include <chrono>
#include <filesystem>
#include <limits>

#include "bank/Bankupgrade.h"
#include "bank/TowerBuild.h"
#include "core/Stats.h"
#include "core/levelmanager.h"
#include "economy/Essenshop.h"
#include "economy/apotehke.h"
#include "economy/sleep.h"
#include "items/ClosedBetaEvent.h"
#include "items/Inventorymanage.h"
#include "platform/files.h"
#include "savegame_fixture.h"
#include "services/MusicScript.h"
#include "services/Sprachespeicher.h"
#include "support/full_disk.h"

namespace {

using savegame_testing::SaveGame;
using savegame_testing::sampleValue;
using platform::LogLevel;

TEST_F(SaveGame, AFirstStartShowsTheLanguagePanelAndSavesEveryKeyAMinuteLater) {
    loadGameScene();
    frames(1);
    EXPECT_TRUE(object("Canvas/Spracheauswählen").active());
    EXPECT_FALSE(object("Canvas/Main").shown());
    EXPECT_TRUE(logged(LogLevel::info, "Gibt es nicht!"));
    // The new game's vitals are full: the fill step sits on the language panel.
    EXPECT_EQ(Stats::MomentanesLeben, Stats::MaxLeben);
    EXPECT_EQ(Stats::MomentaneEnergy, Stats::MaxEnergy);

    wait(59);
    EXPECT_FALSE(saved("erst.txt"));
    wait(1.1);
    for (const auto& row : persistence::savedKeys()) EXPECT_TRUE(saved(row.key)) << row.key;
    EXPECT_TRUE(read<bool>("erst.txt"));
    EXPECT_EQ(read<std::int32_t>("Sprache.txt"), 0);  // no button pressed yet
    EXPECT_EQ(loggedCount(LogLevel::info, "Gespeichert"), 1);
    EXPECT_FALSE(loggedError());
}

TEST_F(SaveGame, ALanguageButtonChoosesSavesAndShowsTheGame) {
    loadGameScene();
    frames(1);
    EXPECT_EQ(label("Canvas/Main/Titel").caption, "Auf der Straße");
    press("Canvas/Spracheauswählen/Sprache1");
    EXPECT_EQ(savesystem::interger, 1);
    EXPECT_EQ(Sprachespeicher::Sprache, 1);
    EXPECT_FALSE(object("Canvas/Spracheauswählen").shown());
    EXPECT_TRUE(object("Canvas/Main").active());
    EXPECT_EQ(label("Canvas/Main/Titel").caption, "On the street");
    wait(61);
    EXPECT_EQ(read<std::int32_t>("Sprache.txt"), 1);
}

TEST_F(SaveGame, TheSettingsScreenChangesTheLanguageLater) {
    writeSave();
    writeKey("Sprache.txt", std::int32_t{0});
    loadGameScene();
    frames(1);
    press("Canvas/Main/Menu/ZuDenEinstellungen");
    press("Canvas/Einstellungen/Sprache/Sprache2");
    EXPECT_EQ(savesystem::interger, 2);
    EXPECT_EQ(label("Canvas/Einstellungen/Titel").caption, "Paramètres");
    wait(61);
    EXPECT_EQ(read<std::int32_t>("Sprache.txt"), 2);
}

TEST_F(SaveGame, AContinuedStartHasEveryValueInPlaceBeforeTheFirstFrame) {
    writeSave();
    writeKey("Sprache.txt", std::int32_t{2});
    loadSaveOnlyScene();
    frames(1);
    EXPECT_TRUE(logged(LogLevel::info, "Jo Exsistiert!"));
    const auto& keys = persistence::savedKeys();
    for (std::size_t i = persistence::kLanguageKey + 1; i < keys.size(); ++i)
        EXPECT_EQ(persistence::valueOf(keys[i].variable), sampleValue(i)) << keys[i].key;
    EXPECT_EQ(savesystem::interger, 2);
    EXPECT_EQ(label("Titel").caption, "Dans la rue");
    for (const auto& line : log->lines()) EXPECT_NE(line.level, LogLevel::warning) << line.text;
}

// A fresh process has the plain form in force; a load called before the first frame
// (the runner's "call savesystem.load") must still read the encoded files, not
// take every one for damaged and move the whole save aside.
TEST_F(SaveGame, ALoadBeforeTheStartStepReadsTheEncodedSave) {
    writeSave();
    SaveStore::setEncoding(false);
    loadSaveOnlyScene();
    the<savesystem>().load();
    EXPECT_TRUE(SaveStore::encoding());
    EXPECT_TRUE(the<savesystem>().keptAside().empty());
    EXPECT_EQ(Stats::Geld, std::get<std::int64_t>(sampleValue(5)));
    EXPECT_FALSE(std::filesystem::exists(dataDir / "damaged"));
}

// A start step that comes before the save system in the scene still runs after the
// load: here the fill step, which then replaces the loaded vitals with full ones.
TEST_F(SaveGame, TheLoadComesBeforeEveryOtherStartStep) {
    writeSave();
    load(R"({"name": "game", "objects": [
        {"name": "Vorher", "components": [{"type": "spaeterstart"}]},
        {"name": "Systeme", "components": [{"type": "savesystem"}]}]})");
    frames(1);
    EXPECT_EQ(Stats::MomentanesLeben, Stats::MaxLeben);
    EXPECT_EQ(Stats::Geld, std::get<std::int64_t>(sampleValue(5)));
}

TEST_F(SaveGame, AContinuedGameKeepsItsLoadedVitalsAndOpensOnTheMainScreen) {
    writeSave();
    writeKey("Sprache.txt", std::int32_t{0});
    loadGameScene();
    frames(1);
    EXPECT_EQ(Stats::MomentanesLeben, std::get<std::int32_t>(sampleValue(4)));
    EXPECT_EQ(Stats::MomentanesHunger, std::get<std::int32_t>(sampleValue(3)));
    EXPECT_EQ(Stats::MomentaneEnergy, std::get<std::int32_t>(sampleValue(2)));
    EXPECT_TRUE(object("Canvas/Main").active());
    EXPECT_FALSE(object("Canvas/Spracheauswählen").shown());
}

TEST_F(SaveGame, InventoryHeadsAndTowerAreBackFromTheFirstFrame) {
    writeSave();
    writeKey("Sprache.txt", std::int32_t{0});
    writeKey("Hoboday.txt", true);
    writeKey("OpenBeta5.txt", true);
    writeKey("ClosedBeta2.txt", false);
    writeKey("Eventhobo_3.txt", true);
    writeKey("Eventhobo2_3.txt", true);
    writeKey("Namehaben", true);
    writeKey("Name", SaveStore::Text{"Hochhaus"});
    writeKey("Etagen", std::int32_t{7});
    loadGameScene();
    frames(1);
    EXPECT_TRUE(object("Canvas/Inventar/Slot1/Hoboday").shown());
    EXPECT_TRUE(object("Canvas/Inventar/Slot5/OpenBeta_5").shown());
    EXPECT_FALSE(object("Canvas/Inventar/Slot2/ClosedBeta_2").shown());
    EXPECT_FALSE(object("Canvas/Main/Hobo2").shown());
    EXPECT_FALSE(object("Canvas/Essen/Hobo1").shown());
    EXPECT_EQ(the<ClosedBetaEvent>().SecretHobosanzahl, 2);
    EXPECT_EQ(label("Canvas/Turm/Entgültigername").text(), "Hochhaus");
    EXPECT_EQ(label("Canvas/Turm/Etagenanzahltext").text(), "7");
}

TEST_F(SaveGame, AMissingKeyReadsAsItsTypesDefaultNotItsStartValue) {
    writeSave("Geld3.txt");
    loadSaveOnlyScene();
    frames(1);
    EXPECT_EQ(Stats::Geld, 0);  // its start value is 1
    EXPECT_EQ(warningsNaming("Geld3.txt"), 1u);
    EXPECT_EQ(Stats::BankGeld, std::get<std::int64_t>(sampleValue(6)));  // the load went on
}

// The tier is not a saved key: the load rebuilds it from the saved upgrades.
TEST_F(SaveGame, TheBankTierIsRebuiltFromTheSavedUpgrades) {
    struct Row {
        bool premium, delux;
        std::int64_t tier;
    };
    for (const Row row : {Row{false, false, 0}, Row{true, false, 1}, Row{true, true, 2}}) {
        writeSave();
        writeKey("Premium3.txt", row.premium);
        writeKey("Delux3.txt", row.delux);
        Stats::BankLevel = 0;  // a new process starts it again
        loadSaveOnlyScene();
        frames(1);
        EXPECT_EQ(Bankupgrade::Premiumupgradate, row.premium);
        EXPECT_EQ(Bankupgrade::Deluxupgradate, row.delux);
        EXPECT_EQ(Stats::BankLevel, row.tier) << row.premium << row.delux;
    }
}

// The lasting items are kept in keys of their own; a save from before them
// has none of those keys and loads them as a new game has them: not bought.
TEST_F(SaveGame, LastingItemsComeBackAndASaveWithoutTheirKeysHasThemNotBought) {
    writeSave();
    for (const char* key : {"Magensonde.txt", "Objektapfel.txt", "Energychip.txt"}) writeKey(key, true);
    loadSaveOnlyScene();
    frames(1);
    EXPECT_TRUE(Essenshop::Unlimitedhunger);
    EXPECT_TRUE(apotehke::lastingAppleBought);
    EXPECT_TRUE(sleep::Unlimitedsleep);
    EXPECT_EQ(Stats::MaxHunger, 100 + 9'999);
    EXPECT_EQ(Stats::MaxLeben, 9'999'999);
    EXPECT_EQ(Stats::MaxEnergy, 100 + 99'999'999);

    for (const char* key : {"Magensonde.txt", "Objektapfel.txt", "Energychip.txt"})
        std::filesystem::remove(SaveStore::pathOf(key));
    Stats::MaxHunger = Stats::MaxLeben = Stats::MaxEnergy = 100;  // a new process
    the<savesystem>().load();
    EXPECT_FALSE(Essenshop::Unlimitedhunger);
    EXPECT_FALSE(apotehke::lastingAppleBought);
    EXPECT_FALSE(sleep::Unlimitedsleep);
    EXPECT_EQ(Stats::MaxHunger, 100);
    EXPECT_EQ(Stats::MaxLeben, 100);
    EXPECT_EQ(Stats::MaxEnergy, 100);
    // A key added since the first release that is missing is no damage.
    EXPECT_TRUE(the<savesystem>().keptAside().empty());
}

TEST_F(SaveGame, MissingTextsAreSavedAndLoadedAsMissing) {
    loadSaveOnlyScene();
    frames(1);
    TowerBuild::Name = std::nullopt;
    Inventorymanage::Namemerken = std::nullopt;
    the<savesystem>().Save();
    persistence::SaveWorker::instance().wait();
    TowerBuild::Name = "x";
    Inventorymanage::Namemerken = "y";
    the<savesystem>().load();
    EXPECT_EQ(TowerBuild::Name, std::nullopt);
    EXPECT_EQ(Inventorymanage::Namemerken, std::nullopt);
    EXPECT_EQ(read<SaveStore::Text>("Name"), std::nullopt);
}

TEST_F(SaveGame, ASavedLanguageIsShownFromTheFirstFrameAndAnUnknownOneLogsAnError) {
    const struct {
        std::int32_t saved;
        const char* title;
        bool error;
    } cases[] = {{1, "On the street", false}, {7, "Auf der Straße", true}};
    for (const auto& c : cases) {
        writeSave();
        writeKey("Sprache.txt", c.saved);
        loadGameScene();
        frames(1);
        EXPECT_EQ(label("Canvas/Main/Titel").caption, c.title) << c.saved;
        EXPECT_EQ(loggedError(), c.error) << c.saved;
        EXPECT_EQ(savesystem::interger, c.saved);
        log->takeNew();
    }
}

TEST_F(SaveGame, ADamagedKeyIsKeptAsideResetAndNoticedAndTheLoadGoesOn) {
    writeSave();
    writeKey("Sprache.txt", std::int32_t{0});
    writeKey("benötigtxp3.txt", 500.0f);  // far from a level-up in the first frame
    writeKey("XP3.txt", 3.0f);
    damage("Level3.txt");
    loadGameScene();
    frames(1);
    // An unreadable level starts as in a new game, at 1 (a missing one loads as 0).
    EXPECT_EQ(levelmanager::Level, 1);
    EXPECT_GE(warningsNaming("Level3.txt"), 1u);
    EXPECT_EQ(levelmanager::XP, 3.0f);  // a later key still loaded
    EXPECT_EQ(the<savesystem>().keptAside(), std::vector<std::string>{"Level3.txt"});
    EXPECT_TRUE(object("Canvas/Hinweis").active());
    EXPECT_FALSE(label("Canvas/Hinweis/Text").caption.empty());
    EXPECT_NE(label("Canvas/Hinweis/Text").caption, "notice.damaged_save");
    EXPECT_EQ(label("Canvas/Hinweis/Liste").text(), "Level: 1");
    EXPECT_TRUE(object("Canvas/Hinweis/Text").active());
    EXPECT_FALSE(object("Canvas/Hinweis/Unlesbar").shown());

    // The damaged file waits in damaged/ and is never overwritten by the autosave.
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir / "damaged")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].filename().string().starts_with("Level3.txt."));
    std::ifstream in(kept[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\xEF\xBB\xBFnot a save file");
    press("Canvas/Hinweis/OK");
    EXPECT_FALSE(object("Canvas/Hinweis").shown());
    wait(61);
    EXPECT_EQ(read<std::int32_t>("Level3.txt"), levelmanager::Level);
}

// Without the save_password setting no file can be read, and none is damaged: all
// stay where they are, the notice says why, and no save replaces them with the
// defaults the game plays with. Once the password is there again, the next
// autosave brings the saved values back and saves them.
TEST_F(SaveGame, FilesKeptFromTheGameStayAsTheyAreAndAreNotSavedOver) {
    writeSave();
    writeKey("Sprache.txt", std::int32_t{0});
    const auto savedCash = std::get<std::int64_t>(sampleValue(5));
    std::string before;
    ASSERT_TRUE(platform::readWholeFile(SaveStore::pathOf("Geld3.txt"), before).ok());
    SaveStore::setPassword(std::nullopt);  // and the fixture loads no settings
    loadGameScene();
    frames(1);
    EXPECT_EQ(Stats::Geld, 0);
    EXPECT_EQ(the<savesystem>().heldBack().size(), persistence::savedKeys().size() - 1);
    EXPECT_TRUE(the<savesystem>().keptAside().empty());
    EXPECT_FALSE(std::filesystem::exists(dataDir / "damaged"));
    EXPECT_TRUE(object("Canvas/Hinweis").active());
    EXPECT_TRUE(object("Canvas/Hinweis/Unlesbar").active());
    EXPECT_FALSE(object("Canvas/Hinweis/Text").shown());
    EXPECT_NE(label("Canvas/Hinweis/Unlesbar").caption, "notice.unreadable_save");
    EXPECT_GE(warningsNaming("Geld3.txt"), 1u);

    Stats::Geld = 5;
    wait(61);
    std::string after;
    ASSERT_TRUE(platform::readWholeFile(SaveStore::pathOf("Geld3.txt"), after).ok());
    EXPECT_EQ(after, before);
    EXPECT_EQ(loggedCount(LogLevel::info, "Gespeichert"), 0);

    SaveStore::setPassword("TestPass01");
    wait(61);
    EXPECT_TRUE(the<savesystem>().heldBack().empty());
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), savedCash);
    EXPECT_EQ(loggedCount(LogLevel::info, "Gespeichert"), 1);
}

TEST_F(SaveGame, AFailedAutosaveNamesTheKeyAndTheNextOneSavesOnceTheDiskHasRoom) {
    loadGameScene();
    frames(1);
    {
        FullDisk full;
        wait(61);
        persistence::SaveWorker::instance().wait();
    }
    EXPECT_FALSE(SaveStore::Exists("erst.txt"));
    bool named = false;
    for (const auto& line : log->lines())
        if (line.level == LogLevel::error && line.text.find("\"erst.txt\"") != std::string::npos) named = true;
    EXPECT_TRUE(named);
    EXPECT_EQ(loggedCount(LogLevel::info, "Gespeichert"), 0);
    // The game went on and saving resumes.
    Stats::Geld = 4711;
    wait(61);
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), 4711);
    EXPECT_EQ(loggedCount(LogLevel::info, "Gespeichert"), 1);
}

TEST_F(SaveGame, AnUnusableDataFolderIsReportedAndTheGameGoesOn) {
    // A file where the folder should be: nothing can be created in it.
    std::filesystem::remove_all(dataDir);
    std::ofstream(dataDir) << "in the way";
    loadGameScene();
    frames(1);
    wait(125);
    EXPECT_TRUE(loggedError());
    EXPECT_EQ(loggedCount(LogLevel::info, "Gespeichert"), 0);
    EXPECT_TRUE(the<savesystem>().active());
    std::filesystem::remove(dataDir);
    std::filesystem::create_directories(dataDir);
    wait(61);
    EXPECT_TRUE(saved("erst.txt"));
}

// The first save comes a minute after the first frame; the next routine starts in
// the frame after a save, so the period is a minute and one frame.
TEST_F(SaveGame, AutosavesComeEveryMinuteAndOneFrame) {
    loadSaveOnlyScene();
    const auto saves = [this] {
        persistence::SaveWorker::instance().wait();
        return loggedCount(LogLevel::info, "Gespeichert");
    };
    frames(1);
    frames(3599);
    EXPECT_EQ(saves(), 0);
    frames(1);  // 60 s after the first frame
    EXPECT_EQ(saves(), 1);
    frames(3600);  // 120 s after the first frame
    EXPECT_EQ(saves(), 1);
    frames(1);
    EXPECT_EQ(saves(), 2);
}

TEST_F(SaveGame, AnAutosaveTakesTheValuesOfOneFrame) {
    loadSaveOnlyScene();
    frames(1);
    wait(60);
    // The routine has taken its values; changes from now on belong to the next save.
    Stats::Geld = 99;
    persistence::SaveWorker::instance().wait();
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), 1);
}

// The browser's way (no thread to spare): a save goes a piece a frame, changes
// no file before its last piece, and a wait (quitting, a load) finishes it at once.
TEST_F(SaveGame, ASaveDuringFramesChangesNothingUntilItsLastPieceAndAWaitFinishesIt) {
    loadSaveOnlyScene();
    frames(1);
    auto& worker = persistence::SaveWorker::instance();
    worker.saveDuringFrames(true);
    const auto firstKey = SaveStore::pathOf(persistence::savedKeys().front().key);
    TowerBuild::Name = "Turm A";
    the<savesystem>().Save();
    EXPECT_TRUE(worker.saving());
    int pieces = 1;
    for (; !worker.advance(std::chrono::microseconds{0}); ++pieces) {
        ASSERT_FALSE(std::filesystem::exists(firstKey)) << "after " << pieces << " pieces";
        ASSERT_FALSE(std::filesystem::exists(SaveStore::pathOf("Name")));
    }
    EXPECT_GT(pieces, static_cast<int>(persistence::savedKeys().size())) << "one key at a time, at least";
    EXPECT_FALSE(worker.saving());
    EXPECT_EQ(read<SaveStore::Text>("Name"), SaveStore::Text{"Turm A"});

    TowerBuild::Name = "Turm B";
    the<savesystem>().Save();
    worker.advance(std::chrono::microseconds{0});
    worker.wait();
    EXPECT_FALSE(worker.saving());
    EXPECT_EQ(read<SaveStore::Text>("Name"), SaveStore::Text{"Turm B"});
    EXPECT_FALSE(loggedError());
    worker.saveDuringFrames(false);
}

}  // namespace
