#include "sdl_music_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/debug_log.h"

namespace desktop {

SdlMusicPlayer::SdlMusicPlayer(MusicSamples samples) {
    if (samples.interleaved.empty() || samples.channels < 1 || samples.channels > 2 || samples.rate <= 0) {
        platform::log::info("music: no music loop, playing silently");
        return;
    }
    openDevice(samples.rate, samples.channels);
    setSamples(std::move(samples));
}

SdlMusicPlayer::SdlMusicPlayer(int rate, int channels) {
    samples_.rate = rate;
    samples_.channels = channels;
    if (channels < 1 || channels > 2 || rate <= 0) {
        platform::log::info("music: no music loop, playing silently");
        return;
    }
    openDevice(rate, channels);
}

void SdlMusicPlayer::openDevice(int rate, int channels) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(rate, AUDIO_S16SYS, channels, 2048) != 0) {
        platform::log::warning(std::string("music: no audio device, playing silently: ") + SDL_GetError());
        return;
    }
    deviceOpen_ = true;
    samples_.rate = rate;
    samples_.channels = channels;
    // Two channels: a restart ramps the old play out on one while the new one ramps in on the other.
    Mix_AllocateChannels(2);
}

void SdlMusicPlayer::setSamples(MusicSamples samples) {
    if (!deviceOpen_ || chunk_ || samples.interleaved.empty()) return;
    if (samples.rate != samples_.rate || samples.channels != samples_.channels) {
        platform::log::warning("music: the loop is not in the format the device was opened for, playing silently");
        return;
    }
    samples_ = std::move(samples);
    // The chunk plays straight from our buffer, which lives as long as the player.
    chunk_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples_.interleaved.data()),
                               static_cast<Uint32>(samples_.interleaved.size() * sizeof(std::int16_t)));
    if (!chunk_) {
        platform::log::warning(std::string("music: the loop could not be loaded: ") + Mix_GetError());
        return;
    }
    if (playing_) play();
}

SdlMusicPlayer::~SdlMusicPlayer() {
    if (deviceOpen_) Mix_HaltChannel(-1);
    if (chunk_) Mix_FreeChunk(chunk_);
    if (deviceOpen_) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlMusicPlayer::setVolume(float volume) {
    // A NaN from an edited save plays as silence, as in the headless player.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    applyVolume();
}

void SdlMusicPlayer::setMute(bool muted) {
    muted_ = muted;
    applyVolume();
}

int SdlMusicPlayer::mixerVolume() const { return muted_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)); }

void SdlMusicPlayer::applyVolume() {
    // The game sets the volume every frame; only a change reaches the mixer,
    // so that a ramp in progress is not cut short.
    if (channel_ < 0 || mixerVolume() == appliedVolume_) return;
    appliedVolume_ = mixerVolume();
    Mix_Volume(channel_, appliedVolume_);
}

void SdlMusicPlayer::play() {
    playing_ = true;
    if (!chunk_) return;
    // The loop does not begin at silence: the old play ramps out while the new
    // one ramps in on the other channel, so a restart does not click.
    if (channel_ >= 0) Mix_FadeOutChannel(channel_, kRampMs);
    channel_ = channel_ == 0 ? 1 : 0;
    appliedVolume_ = mixerVolume();
    Mix_Volume(channel_, appliedVolume_);
    if (Mix_FadeInChannel(channel_, chunk_, -1, kRampMs) < 0) {
        platform::log::warning(std::string("music: could not play: ") + Mix_GetError());
        channel_ = -1;
    }
}

void SdlMusicPlayer::stop() {
    playing_ = false;
    if (channel_ >= 0) Mix_FadeOutChannel(channel_, kRampMs);
    channel_ = -1;
}

}  // namespace desktop
