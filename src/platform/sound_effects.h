#pragma once
// The game's short sound effects, apart from the music: what a press, a gain,
// a level, a purchase, a refusal, something opened and a death sound like.
// The game says which effect happens; the front end decides what makes the
// sound (the window plays them through SDL2_mixer on channels of their own).
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

enum class Sound { tap, coin, levelUp, purchase, refused, unlock, death };

inline constexpr std::array<Sound, 7> kAllSounds{Sound::tap,     Sound::coin,   Sound::levelUp, Sound::purchase,
                                                 Sound::refused, Sound::unlock, Sound::death};

// "tap", "coin", "level_up", "purchase", "refused", "unlock", "death".
std::string_view soundName(Sound sound);
std::optional<Sound> soundFromName(std::string_view name);

class SoundEffects {
public:
    virtual ~SoundEffects() = default;
    // Starts the effect; effects overlap each other and the music.
    virtual void play(Sound sound) = 0;
    // 0 is silent, 1 full; values outside are held at the nearer end, NaN is silence.
    virtual void setVolume(float volume) = 0;
    virtual void setMute(bool muted) = 0;
};

// No sound device: keeps what the game asked for, for tests and the text runner.
class HeadlessSoundEffects final : public SoundEffects {
public:
    void play(Sound sound) override;
    void setVolume(float volume) override;
    void setMute(bool muted) override { muted_ = muted; }

    float volume() const { return volume_; }
    bool muted() const { return muted_; }
    // The effects played, in order, also while muted (the player hears none
    // then); the last 1,024 at most.
    const std::vector<Sound>& played() const { return played_; }
    static constexpr std::size_t kKept = 1024;
    // The effects played since the last call (for `print Sounds`).
    std::vector<Sound> takeUnprinted();

private:
    float volume_ = 0;
    bool muted_ = false;
    std::vector<Sound> played_;
    std::size_t printed_ = 0;
};

// The process's effects; a HeadlessSoundEffects until a front end installs its own.
SoundEffects& soundEffects();
// Installs effects for the rest of the process; null puts a fresh headless one back.
void setSoundEffects(std::unique_ptr<SoundEffects> effects);
// Shorthand for the game: play one effect.
inline void playSound(Sound sound) { soundEffects().play(sound); }

}  // namespace platform
