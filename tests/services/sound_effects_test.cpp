// The game's sound effects: composed with the music's generator, played when
// their moment comes (a job's gain, a level, a purchase, a death, a notice of
// something opened or refused), and their volume and mute on the settings
// screen, kept in the save. The music's new-game volume stays 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Stats.h"
#include "core/levelmanager.h"
#include "game/sound_cues.h"
#include "persistence/SaveStore.h"
#include "persistence/save_worker.h"
#include "persistence/savesystem.h"
#include "platform/sound_effects.h"
#include "platform/toasts.h"
#include "services/EffectsVolume.h"
#include "services/MusicScript.h"
#include "services/effect_sounds.h"
#include "support/scene_fixture.h"

namespace {

using platform::Sound;

TEST(EffectSounds, EachIsShortStartsAndEndsInSilenceAndIsTheSameOnEveryRun) {
    // The upper limits differ by sound, while the lower limit of 0.02 seconds is shared.
    const struct {
        Sound sound;
        double longest;  // seconds
    } rows[] = {{Sound::tap, 0.15},     {Sound::coin, 0.5},    {Sound::levelUp, 1.0}, {Sound::purchase, 0.7},
                {Sound::refused, 0.5}, {Sound::unlock, 0.8}, {Sound::death, 2.5}};
    std::vector<std::vector<std::int16_t>> all;
    for (const auto& row : rows) {
        const music::Pcm pcm = music::composeEffect(row.sound, 22050);
        const std::string name(platform::soundName(row.sound));
        ASSERT_EQ(pcm.channels, 2) << name;
        // Half the samples are frames. At 22050 frames a second the tap has to have more than 441
        // frames and fewer than 3308.
        const double seconds = static_cast<double>(pcm.samples.size()) / 2 / pcm.sampleRate;
        EXPECT_GT(seconds, 0.02) << name;
        EXPECT_LT(seconds, row.longest) << name;
        const auto [low, high] = std::minmax_element(pcm.samples.begin(), pcm.samples.end());
        const int peak = std::max(-*low, +*high);
        EXPECT_GT(peak, 3000) << name;   // audible
        EXPECT_LT(peak, 20000) << name;  // below the music's loudest, never clipping
        // No click at either end.
        EXPECT_LT(std::abs(pcm.samples.front()), 200) << name;
        // With interleaved stereo, front() is the left sample of the first frame and back() the
        // right sample of the last, so each end is checked on one channel.
        EXPECT_LT(std::abs(pcm.samples.back()), 200) << name;
        EXPECT_EQ(pcm.samples, music::composeEffect(row.sound, 22050).samples) << name;
        all.push_back(pcm.samples);
    }
    // Compares each pair once, 21 pairs for the seven effects, so two sounds that share a recipe
    // by mistake are found.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]) << i << " " << j;
    // A rate of 100 is refused with an exception rather than giving a useless sound.
    EXPECT_THROW(music::composeEffect(Sound::tap, 100), std::invalid_argument);
}

TEST(EffectSounds, NamesReadBack) {
    // Goes through kAllSounds, so a sound added to that list without a name that reads back fails
    // here.
    for (Sound sound : platform::kAllSounds) EXPECT_EQ(platform::soundFromName(platform::soundName(sound)), sound);
    EXPECT_FALSE(platform::soundFromName("boom"));
}

// Notices of something opened chime, refusals and failures sound the refusal;
// several of a kind in one frame sound once.
TEST(SoundCues, ToastsOfAKindPlayTheirEffect) {
    auto owned = std::make_unique<platform::HeadlessSoundEffects>();
    auto* effects = owned.get();
    platform::setSoundEffects(std::move(owned));
    // playNew() looks at the toasts raised since its last call, so each call below closes one
    // batch.
    game::SoundCues cues;
    cues.playNew();
    EXPECT_TRUE(effects->played().empty());
    platform::toast(platform::ToastKind::unlock, "x");
    platform::toast(platform::ToastKind::info, "x");
    cues.playNew();
    platform::toast(platform::ToastKind::refused, "x");
    platform::toast(platform::ToastKind::failure, "x");
    platform::toast(platform::ToastKind::success, "x");
    cues.playNew();
    cues.playNew();
    // The first batch gives one unlock. The second gives one refused for both the refusal and the
    // failure, and nothing for the success. The last call finds no new toast and adds nothing.
    EXPECT_EQ(effects->played(), (std::vector<Sound>{Sound::unlock, Sound::refused}));
    // The player is global, so it is removed for the tests that follow; effects is not used after
    // this.
    platform::setSoundEffects(nullptr);
}

class GameSounds : public testing_support::SceneFixture {
protected:
    // The recording player is installed before a test loads a scene, so no sound is missed. The
    // platform owns it, and effects is borrowed until the destructor removes it.
    GameSounds() {
        auto owned = std::make_unique<platform::HeadlessSoundEffects>();
        effects = owned.get();
        platform::setSoundEffects(std::move(owned));
        SaveStore::setEncoding(true);
    }
    ~GameSounds() override { platform::setSoundEffects(nullptr); }
    // A new game first asks for a language; the frames around the choice let the scene set itself
    // up and then take the choice in.
    void startNewGame() {
        loadGameScene();
        frames(1);
        chooseFirstLanguage();
        frames(1);
    }
    void openSettings() {
        object("Canvas/Main").hide();
        object("Canvas/Einstellungen").show();
        frames(1);
    }
    // The sounds from index from onwards. It must not exceed the number played so far, or the
    // range would begin past its end. The job test passes 0, 1, 2 and 3, so each check also proves
    // that the step before added exactly one sound.
    std::vector<Sound> playedSince(std::size_t from) const {
        return {effects->played().begin() + static_cast<std::ptrdiff_t>(from), effects->played().end()};
    }

    platform::HeadlessSoundEffects* effects = nullptr;
};

TEST_F(GameSounds, AJobAPurchaseALevelAndADeathEachSoundTheirOwn) {
    startNewGame();
    object("Canvas/Main").hide();
    object("Canvas/Jobs").show();
    press("Canvas/Jobs/Flaschensammler");
    // No frame runs between the press and the check, so the sound comes from the press itself.
    EXPECT_EQ(playedSince(0), (std::vector<Sound>{Sound::coin}));

    object("Canvas/Jobs").hide();
    object("Canvas/Essen").show();
    // Enough for the Apfel to be paid, which the purchase sound depends on.
    Stats::Geld = 1;
    press("Canvas/Essen/Apfel");
    press("Canvas/Essen/Muell");  // free: nothing is paid, nothing sounds
    EXPECT_EQ(playedSince(1), (std::vector<Sound>{Sound::purchase}));

    // The level is worked out in the frame loop and not by the assignment, so the sound needs the
    // frame below.
    levelmanager::XP = 100;
    frames(1);
    EXPECT_EQ(playedSince(2), (std::vector<Sound>{Sound::levelUp}));

    Stats::MomentanesLeben = 0;
    frames(3);  // the first death after the start is held back a frame
    // Several frames have passed with the value at 0, and the death must still have sounded just
    // once.
    EXPECT_EQ(playedSince(3), (std::vector<Sound>{Sound::death}));
}

TEST_F(GameSounds, ANewGameHasTheEffectsAtHalfVolumeAndTheMusicSilent) {
    startNewGame();
    openSettings();
    EXPECT_FLOAT_EQ(EffectsVolume::Effektlaut, 0.5f);
    // The stored volume and the player's are checked apart, because the first reaches the second
    // only when a frame runs.
    EXPECT_FLOAT_EQ(effects->volume(), 0.5f);
    EXPECT_FALSE(effects->muted());
    EXPECT_FLOAT_EQ(MusicScript::Musiklaut, 0.0f);
    // The volumes as percentages, in the language's form.
    EXPECT_EQ(label("Canvas/Einstellungen/Musik/Prozent").text(), "0\u00a0%");
    EXPECT_EQ(label("Canvas/Einstellungen/Musik/EffekteProzent").text(), "50\u00a0%");
    // A single frame has to bring the slider's value to the player and to the label, 0.25 giving
    // 25.
    slider("Canvas/Einstellungen/Musik/Effektlautstaerke").setValue(0.25f);
    frames(1);
    EXPECT_FLOAT_EQ(effects->volume(), 0.25f);
    EXPECT_EQ(label("Canvas/Einstellungen/Musik/EffekteProzent").text(), "25\u00a0%");
    press("Canvas/Einstellungen/Sprache/Sprache1");
    frames(1);
    // The volume has not changed since the last check, so the language switch alone has to rewrite
    // the label. This language puts no space before the sign, while the first one uses a no-break
    // space.
    EXPECT_EQ(label("Canvas/Einstellungen/Musik/EffekteProzent").text(), "25%");
}

TEST_F(GameSounds, TheMuteButtonMutesAndUnmutesAndBothAreKeptInTheSave) {
    startNewGame();
    openSettings();
    // The two buttons share one place: EffekteStumm shows while the effects can be heard,
    // EffekteAn while they are muted.
    EXPECT_TRUE(object("Canvas/Einstellungen/Musik/EffekteStumm").active());
    EXPECT_FALSE(object("Canvas/Einstellungen/Musik/EffekteAn").shown());
    press("Canvas/Einstellungen/Musik/EffekteStumm");
    frames(1);
    EXPECT_TRUE(effects->muted());
    EXPECT_FALSE(object("Canvas/Einstellungen/Musik/EffekteStumm").shown());
    EXPECT_TRUE(object("Canvas/Einstellungen/Musik/EffekteAn").active());
    // Moved while muted, so the save has to hold the new volume next to the mute; a mute stored as
    // volume 0 would fail the check for 0.75.
    slider("Canvas/Einstellungen/Musik/Effektlautstaerke").setValue(0.75f);
    frames(1);
    the<savesystem>().Save();
    // The files are complete only when the worker is done.
    persistence::SaveWorker::instance().wait();
    EXPECT_FLOAT_EQ(SaveStore::Load<float>("Effektlaut.txt"), 0.75f);
    EXPECT_TRUE(SaveStore::Load<bool>("Effektestumm.txt"));

    press("Canvas/Einstellungen/Musik/EffekteAn");
    frames(1);
    EXPECT_FALSE(effects->muted());
    EXPECT_TRUE(object("Canvas/Einstellungen/Musik/EffekteStumm").active());
}

TEST_F(GameSounds, AContinuedGameTakesItsSavedEffectsAndAnOldSaveHasANewGamesOnes) {
    // All three files are written before the scene loads, since that is when the saved values are
    // taken over.
    ASSERT_TRUE(SaveStore::Save("erst.txt", true));
    ASSERT_TRUE(SaveStore::Save("Effektlaut.txt", 0.2f));
    ASSERT_TRUE(SaveStore::Save("Effektestumm.txt", true));
    loadGameScene();
    frames(1);
    EXPECT_FLOAT_EQ(effects->volume(), 0.2f);
    EXPECT_TRUE(effects->muted());
    // The settings screen has not been opened here, so the slider has to be set while still
    // hidden.
    EXPECT_FLOAT_EQ(slider("Canvas/Einstellungen/Musik/Effektlautstaerke").value(), 0.2f);

    // Leaves erst.txt in place, so this is still a continued game, just one without values for the
    // effects. The first half left 0.2 and the mute behind in this process, and loading has to
    // replace both with the defaults instead of keeping them.
    std::filesystem::remove(SaveStore::pathOf("Effektlaut.txt"));
    std::filesystem::remove(SaveStore::pathOf("Effektestumm.txt"));
    loadGameScene();
    frames(1);
    EXPECT_FLOAT_EQ(effects->volume(), 0.5f);
    EXPECT_FALSE(effects->muted());
}

}  // namespace
