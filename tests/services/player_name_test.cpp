// The leaderboard name: typed on the settings screen and kept in the save; an
// empty one shows as "Player" and a number of the save's own, never the
// system's user name.
#include <gtest/gtest.h>

#include "persistence/SaveStore.h"
#include "persistence/save_worker.h"
#include "persistence/savesystem.h"
#include "platform/game_services/game_services.h"
#include "services/PlayerName.h"
#include "support/scene_fixture.h"

namespace {

class PlayerNames : public testing_support::SceneFixture {
protected:
    // Installs the services and signs in before a test loads a scene. The platform takes
    // ownership; services is a borrowed pointer that serves until the destructor uninstalls the
    // object.
    PlayerNames() {
        auto owned = std::make_unique<platform::LocalGameServices>();
        services = owned.get();
        platform::setGameServices(std::move(owned));
        services->authenticate(nullptr);
        SaveStore::setEncoding(true);
    }
    ~PlayerNames() override { platform::setGameServices(nullptr); }

    void openSettings() {
        object("Canvas/Main").hide();
        object("Canvas/Einstellungen").show();
    }
    // Reports a score so that the board has an entry, then has the board shown on a temporary
    // display that notes the first entry's player. The name must arrive during showLeaderboard,
    // because the previous display is put back right after it, before the local one goes out of
    // scope. An empty board gives an empty string.
    std::string leaderboardName() {
        services->reportScore(10, "LB", nullptr);
        struct Screen final : platform::LeaderboardDisplay {
            std::string first;
            void showLeaderboard(const platform::LeaderboardView& view) override {
                if (!view.entries.empty()) first = view.entries[0].player;
            }
        } screen;
        platform::LeaderboardDisplay* before = platform::leaderboardDisplay();
        platform::setLeaderboardDisplay(&screen);
        services->showLeaderboard("LB");
        platform::setLeaderboardDisplay(before);
        return screen.first;
    }

    platform::LocalGameServices* services = nullptr;
};

TEST_F(PlayerNames, AnEmptyNameIsPlayerWithANumberKeptInTheSave) {
    loadGameScene();
    frames(1);
    chooseFirstLanguage();
    frames(1);
    // The number differs between saves, so the test checks its four-digit range and builds the
    // expected name from it.
    const std::int32_t number = PlayerName::Spielernummer;
    EXPECT_GE(number, 1000);
    EXPECT_LE(number, 9999);
    const std::string shown = "Player " + std::to_string(number);
    EXPECT_EQ(services->playerName(), shown);
    EXPECT_EQ(leaderboardName(), shown);
    // The empty field shows the name it stands for.
    EXPECT_EQ(input("Canvas/Einstellungen/Spieldienste/Nameeingabe").caption, shown);
    EXPECT_EQ(input("Canvas/Einstellungen/Spieldienste/Nameeingabe").text(), "");

    the<savesystem>().Save();
    // The save is written by a worker, so the files are read back only after it has finished.
    persistence::SaveWorker::instance().wait();
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Spielernummer.txt"), number);
    // The name is saved as typed, here empty, and not as the "Player" text shown in its place.
    EXPECT_EQ(SaveStore::Load<SaveStore::Text>("Spielername.txt"), SaveStore::Text{""});
}

TEST_F(PlayerNames, ATypedNameGoesToTheLeaderboardOnceTypingSettles) {
    loadGameScene();
    frames(1);
    chooseFirstLanguage();
    openSettings();
    frames(1);
    auto& field = input("Canvas/Einstellungen/Spieldienste/Nameeingabe");
    field.type("  Zoé ");
    frames(1);
    // The stored text keeps its spaces; they are trimmed only from the name handed to the
    // services.
    EXPECT_EQ(PlayerName::Spielername, SaveStore::Text{"  Zoé "});
    EXPECT_NE(services->playerName(), "Zoé");  // still typing
    // One frame after typing is too early for the name to go out, 60 more are enough.
    frames(60);
    EXPECT_EQ(services->playerName(), "Zoé");
    EXPECT_EQ(leaderboardName(), "Zoé");
    // Leaving the screen hands a name over at once.
    field.type("Zoé B");
    // This frame lets the new text be noticed before the screen goes away. The name then has to
    // arrive one frame after hiding, well short of the settling time.
    frames(1);
    object("Canvas/Einstellungen").hide();
    frames(1);
    EXPECT_EQ(services->playerName(), "Zoé B");
    // Cleared again: back to the number.
    field.type("");
    frames(61);
    EXPECT_EQ(services->playerName(), "Player " + std::to_string(PlayerName::Spielernummer));
}

TEST_F(PlayerNames, ShownNamesOfOddTexts) {
    PlayerName::Spielernummer = 4321;
    // Blanks at the ends are trimmed, control characters dropped and letters beyond ASCII kept; if
    // nothing is left, the number stands in. The "a\x01" literal is split before the b because a
    // hex escape would otherwise take b as one more digit.
    const struct {
        const char* typed;
        const char* shown;
    } rows[] = {
        {"", "Player 4321"},      {"   ", "Player 4321"}, {"\t\n", "Player 4321"},
        {" Max ", "Max"},         {"a\x01" "b", "ab"},   {"Ünal", "Ünal"},
    };
    for (const auto& row : rows) {
        PlayerName::Spielername = std::string(row.typed);
        EXPECT_EQ(PlayerName::shownName(), row.shown) << row.typed;
    }
    // No stored name at all has to behave like an empty one.
    PlayerName::Spielername = std::nullopt;
    EXPECT_EQ(PlayerName::shownName(), "Player 4321");
}

TEST_F(PlayerNames, TheNameFieldTakesTwentyCharacters) {
    loadGameScene();
    frames(1);
    auto& field = input("Canvas/Einstellungen/Spieldienste/Nameeingabe");
    field.type("abcdefghijklmnopqrstuvwxyz");
    // Of the 26 letters typed the first 20 stay, so the text ends at t and the rest is dropped
    // rather than the whole input refused.
    EXPECT_EQ(field.text(), "abcdefghijklmnopqrst");
}

}  // namespace
