// The music volume: the stored volume reaches the slider in the first frame,
// then the slider drives the volume; the music button always restarts the music.
#include <gtest/gtest.h>

#include <limits>

#include "services/MusicScript.h"
#include "support/scene_fixture.h"

namespace {

class Music : public testing_support::SceneFixture {
protected:
    // Casting to a reference throws std::bad_cast if another kind of player is installed, so a
    // wrong setup fails the test at once.
    platform::HeadlessMusicPlayer& player() { return dynamic_cast<platform::HeadlessMusicPlayer&>(platform::musicPlayer()); }

    void loadMusicScene() {
        // The slider's maximum and value of 0.5 differ from what the tests expect after a frame,
        // so a pass shows that the script has overwritten both.
        load(R"({"name": "t", "objects": [{"name": "Canvas", "children": [
            {"name": "Lautstaerke", "kind": "slider", "min": 0, "max": 0.5, "value": 0.5},
            {"name": "Musik", "kind": "button", "onPress": [{"call": "MusicScript.Klick", "on": "Canvas"}]}],
            "components": [{"type": "MusicScript", "fields": {"Mslider": "Canvas/Lautstaerke"}}]}]})");
    }
};

TEST_F(Music, TheFirstFrameMovesTheStoredVolumeIntoTheSliderAndPlaysAtIt) {
    // Has to be set before the first frame, which is when the script copies it into the slider.
    MusicScript::Musiklaut = 0.25f;
    loadMusicScene();
    frames(1);
    EXPECT_FLOAT_EQ(slider("Canvas/Lautstaerke").maximum(), 1.0f);
    EXPECT_FLOAT_EQ(slider("Canvas/Lautstaerke").value(), 0.25f);
    EXPECT_FLOAT_EQ(player().volume(), 0.25f);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(MusicScript::Audioplayer, &platform::musicPlayer());
}

TEST_F(Music, ANewGameIsSilentUntilTheSliderMovesThenFollowsItInTheSameFrame) {
    loadMusicScene();
    frames(1);
    EXPECT_FLOAT_EQ(slider("Canvas/Lautstaerke").value(), 0.0f);
    EXPECT_FLOAT_EQ(player().volume(), 0.0f);
    slider("Canvas/Lautstaerke").setValue(0.8f);
    // One frame has to carry the new value both into Musiklaut and on to the player.
    frames(1);
    EXPECT_FLOAT_EQ(MusicScript::Musiklaut, 0.8f);
    EXPECT_FLOAT_EQ(player().volume(), 0.8f);
}

// A volume edited into the save as NaN plays silent and is saved as the minimum.
TEST_F(Music, AStoredVolumeThatIsNotANumberStartsAtTheSlidersMinimum) {
    // NaN fails every ordered comparison, so a plain range check with < and > lets it through.
    // EXPECT_FLOAT_EQ fails on NaN too, so the checks below can't pass by accident.
    MusicScript::Musiklaut = std::numeric_limits<float>::quiet_NaN();
    loadMusicScene();
    frames(1);
    EXPECT_FLOAT_EQ(slider("Canvas/Lautstaerke").value(), 0.0f);
    EXPECT_FLOAT_EQ(MusicScript::Musiklaut, 0.0f);
    EXPECT_FLOAT_EQ(player().volume(), 0.0f);
}

TEST_F(Music, MutingLeavesTheVolumeAndTheSliderAlone) {
    MusicScript::Musiklaut = 0.5f;
    loadMusicScene();
    frames(1);
    MusicScript::Audioplayer->setMute(true);
    // Frames run after muting because the script syncs slider and volume in them; a mute done by
    // setting the volume to 0 would show up here.
    frames(2);
    EXPECT_TRUE(player().muted());
    EXPECT_FLOAT_EQ(MusicScript::Musiklaut, 0.5f);
    EXPECT_FLOAT_EQ(slider("Canvas/Lautstaerke").value(), 0.5f);
}

TEST_F(Music, TheMusicButtonRestartsPlayingMusicAndStartsStoppedMusic) {
    loadMusicScene();
    frames(1);
    // The counts of 2 and 3 below build on this one start from the first frame.
    ASSERT_EQ(player().starts(), 1);
    press("Canvas/Musik");
    EXPECT_TRUE(player().isPlaying());
    // isPlaying() would be true even if the press did nothing, so the start count is what proves
    // the restart.
    EXPECT_EQ(player().starts(), 2);
    player().stop();
    press("Canvas/Musik");
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(player().starts(), 3);
}

}  // namespace
