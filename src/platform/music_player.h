#pragma once
// The one background-music player. The game sets its volume every frame, mutes
// it while an advert plays and restarts it from the music button; the front end
// decides what actually makes the sound.
#include <memory>

namespace platform {

class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;

    // 0 is silent, 1 full; values outside are held at the nearer end.
    virtual void setVolume(float volume) = 0;
    // Silences the music without touching the volume.
    virtual void setMute(bool muted) = 0;
    virtual bool isPlaying() const = 0;
    // Plays the music from its beginning, looping. The loop's beginning carries
    // what rings past its end, so it does not start from silence: a player that
    // makes sound ramps its first few milliseconds in (and stop() out), or
    // every press of the music button clicks.
    virtual void play() = 0;
    virtual void stop() = 0;
};

// No sound device: keeps the state the game gave it, for tests and the text runner.
class HeadlessMusicPlayer final : public MusicPlayer {
public:
    void setVolume(float volume) override;
    void setMute(bool muted) override { muted_ = muted; }
    bool isPlaying() const override { return playing_; }
    void play() override;
    void stop() override { playing_ = false; }

    float volume() const { return volume_; }
    bool muted() const { return muted_; }
    // How often play() started the music from its beginning.
    int starts() const { return starts_; }

private:
    float volume_ = 0;
    bool muted_ = false;
    bool playing_ = false;
    int starts_ = 0;
};

// The process's music player; a HeadlessMusicPlayer until a front end installs one.
MusicPlayer& musicPlayer();
// Installs a player for the rest of the process; null puts a fresh headless one back.
void setMusicPlayer(std::unique_ptr<MusicPlayer> player);

}  // namespace platform
