// The first question in the player's language: a new game asks for the
// language in the one the system prefers (when the game has it) and marks it;
// once there is a save, the sign-in scene is shown in the saved language and
// signs in under the saved leaderboard name.
#include <gtest/gtest.h>

#include <cstdlib>

#include "persistence/SaveStore.h"
#include "platform/game_services/game_services.h"
#include "platform/localization.h"
#include "platform/localization_component.h"
#include "platform/preferred_language.h"
#include "services/PlayerName.h"
#include "support/scene_fixture.h"

namespace {

// Checks which language the game opens in, from the locale list up to the captions on screen. The
// scene tests hand in a locale list, write save files where they need them, load a scene and read
// its labels. Locales, the save encoding and the game services are set through static or free
// functions, so they are put in place before the load that should see them. The last test needs no
// scene and checks how locales are read from the environment and cut down to language codes.
class FirstQuestion : public testing_support::SceneFixture {
protected:
    FirstQuestion() { SaveStore::setEncoding(true); }
    // The locale source is set for the whole process, so it is taken out again here; otherwise a
    // later test would start with this one's locales.
    ~FirstQuestion() override { platform::setPreferredLocales(nullptr); }
    void prefer(std::vector<std::string> locales) {
        // The list is captured by value because the function is called after prefer() has
        // returned.
        platform::setPreferredLocales([locales] { return locales; });
    }
};

TEST_F(FirstQuestion, ANewGameAsksInTheSystemsLanguage) {
    const struct {
        std::vector<std::string> locales;
        const char* title;
        // The language's index, which is also the number of its button; -1 means the game has no
        // table for any of the locales, and the German title is then expected.
        std::int32_t systemLanguage;
    } rows[] = {
        {{"fr_CA.UTF-8"}, "Choisis ta langue", 2},
        {{"en-GB"}, "Choose your language", 1},
        // The first the game has a table for.
        {{"es_ES", "ja", "en_US"}, "Choose your language", 1},
        {{"es_ES"}, "Wähle deine Sprache", -1},
        {{}, "Wähle deine Sprache", -1},
    };
    for (const auto& row : rows) {
        prefer(row.locales);
        loadGameScene();
        frames(1);
        ASSERT_TRUE(object("Canvas/Spracheauswählen").active());
        EXPECT_EQ(label("Canvas/Spracheauswählen/Titel").caption, row.title);
        EXPECT_EQ(platform::Localization::systemLanguage, row.systemLanguage);
        // The system's language is the marked one.
        for (int i = 0; i < 3; ++i) {
            const auto& button = object("Canvas/Spracheauswählen/Sprache" + std::to_string(i));
            ASSERT_TRUE(button.mark);
            // With -1 no index matches, so the last two rows also check that no button is marked.
            EXPECT_EQ(button.mark->on(), i == row.systemLanguage) << i;
        }
    }
}

TEST_F(FirstQuestion, ASavedLanguageWinsOverTheSystemsOne) {
    ASSERT_TRUE(SaveStore::Save("erst.txt", true));
    // Language 1 is English while the system asks for French, which would be 2, so the English
    // title can only come from the save.
    ASSERT_TRUE(SaveStore::Save("Sprache.txt", std::int32_t{1}));
    prefer({"fr_FR"});
    loadGameScene();
    frames(1);
    EXPECT_EQ(label("Canvas/Main/Titel").caption, "On the street");
}

TEST_F(FirstQuestion, TheSignInSceneShowsTheSavedLanguageAndSignsInUnderTheSavedName) {
    auto owned = std::make_unique<platform::LocalGameServices>();
    // Taken before the move: the installed services own the object, and this pointer is valid only
    // while they stay installed.
    auto* services = owned.get();
    platform::setGameServices(std::move(owned));
    prefer({"de_DE"});
    ASSERT_TRUE(loop.loadScene(0).empty());
    EXPECT_EQ(label("Canvas/Titel").caption, "Spieldienste");  // no save: the system's language

    ASSERT_TRUE(SaveStore::Save("erst.txt", true));
    ASSERT_TRUE(SaveStore::Save("Sprache.txt", std::int32_t{2}));
    ASSERT_TRUE(SaveStore::Save("Spielername.txt", SaveStore::Text{"Zoé"}));
    ASSERT_TRUE(SaveStore::Save("Spielernummer.txt", std::int32_t{1234}));
    SaveStore::setEncoding(false);  // a fresh process: the sign-in turns it on
    ASSERT_TRUE(loop.loadScene(0).empty());
    frames(1);
    // It was switched off just before the load, so finding it on shows that the scene did it.
    EXPECT_TRUE(SaveStore::encoding());
    // Named before it signed in.
    EXPECT_EQ(services->authentications(), 1);
    EXPECT_EQ(services->playerName(), "Zoé");
}

TEST_F(FirstQuestion, TheSignInSceneInFrenchBeforeItSignsIn) {
    ASSERT_TRUE(SaveStore::Save("erst.txt", true));
    ASSERT_TRUE(SaveStore::Save("Sprache.txt", std::int32_t{2}));
    // The false option makes the sign-in fail, which keeps scene 0 up long enough to read its
    // labels after a frame.
    platform::setGameServices(std::make_unique<platform::LocalGameServices>(platform::LocalGameServices::Options{false}));
    ASSERT_TRUE(loop.loadScene(0).empty());
    frames(1);
    ASSERT_EQ(loop.scene()->index, 0);  // sign-in failed: the scene stays
    EXPECT_EQ(label("Canvas/Titel").caption, "Services de jeu");
    EXPECT_EQ(label("Canvas/Status").text(), "Could not login. Turn on Internet?");
}

// LC_ALL goes before LC_MESSAGES, and that before LANG; an empty value counts as unset. A C locale
// still wins its place: with LC_ALL=C.UTF-8 and LANG=de_DE the result is empty, not German.
TEST(PreferredLanguage, LocalesFromTheEnvironmentAndTheirLanguages) {
    const struct {
        const char *all, *messages, *lang;
        std::vector<std::string> locales;
    } rows[] = {
        {"fr_FR.UTF-8", "de_DE", "en_US", {"fr_FR.UTF-8"}},
        {"", "de_DE", "en_US", {"de_DE"}},
        {nullptr, nullptr, "en_GB.UTF-8", {"en_GB.UTF-8"}},
        {"C.UTF-8", nullptr, "de_DE", {}},
        {nullptr, nullptr, "POSIX", {}},
        {nullptr, nullptr, nullptr, {}},
    };
    for (const auto& row : rows) {
        auto put = [](const char* name, const char* value) {
            // Null removes the variable, while an empty string sets it to nothing; the rows need
            // both cases.
            if (value) ::setenv(name, value, 1);
            else ::unsetenv(name);
        };
        put("LC_ALL", row.all);
        put("LC_MESSAGES", row.messages);
        put("LANG", row.lang);
        EXPECT_EQ(platform::localesFromEnvironment(), row.locales) << (row.lang ? row.lang : "-");
    }
    // The code is the part before the first separator, in lower case: "pt_BR@latin" gives "pt",
    // "EN" gives "en", and "_x" has nothing before its separator, so it gives an empty code.
    for (const auto& [locale, code] : std::vector<std::pair<const char*, const char*>>{
             {"de_DE.UTF-8", "de"}, {"fr-CA", "fr"}, {"EN", "en"}, {"pt_BR@latin", "pt"}, {"", ""}, {"_x", ""}})
        EXPECT_EQ(platform::languageOfLocale(locale), code) << locale;
}

}  // namespace
