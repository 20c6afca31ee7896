#include "sdl_sound_effects.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/debug_log.h"
#include "services/effect_sounds.h"

namespace desktop {

SdlSoundEffects::SdlSoundEffects() {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels < 1 || channels > 2) {
        platform::log::info("sound effects: no audio device, playing silently");
        return;
    }
    // The music keeps its channels: effects never take them, however many play.
    Mix_AllocateChannels(kMusicChannels + kEffectChannels);
    Mix_ReserveChannels(kMusicChannels);
    for (platform::Sound sound : platform::kAllSounds) {
        const auto index = static_cast<std::size_t>(sound);
        music::Pcm pcm = music::composeEffect(sound, rate);
        auto& samples = samples_[index];
        if (channels == 2) {
            samples = std::move(pcm.samples);
        } else {
            for (std::size_t i = 0; i + 1 < pcm.samples.size(); i += 2)
                samples.push_back(static_cast<std::int16_t>((pcm.samples[i] + pcm.samples[i + 1]) / 2));
        }
        // The chunk plays straight from our buffer, which lives as long as the player.
        chunks_[index] = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()),
                                           static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
        if (!chunks_[index]) {
            platform::log::warning(std::string("sound effects: ") + std::string(platform::soundName(sound)) +
                                   " could not be loaded: " + Mix_GetError());
            return;
        }
    }
    audible_ = true;
    applyVolume();
}

SdlSoundEffects::~SdlSoundEffects() {
    if (audible_)
        for (int channel = kMusicChannels; channel < kMusicChannels + kEffectChannels; ++channel) Mix_HaltChannel(channel);
    for (Mix_Chunk* chunk : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
}

void SdlSoundEffects::play(platform::Sound sound) {
    if (!audible_ || muted_ || appliedVolume_ <= 0) return;
    // All effect channels busy: this one is dropped rather than cutting one short.
    Mix_PlayChannel(-1, chunks_[static_cast<std::size_t>(sound)], 0);
}

void SdlSoundEffects::setVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    applyVolume();
}

void SdlSoundEffects::setMute(bool muted) {
    muted_ = muted;
    applyVolume();
}

void SdlSoundEffects::applyVolume() {
    // The game sets it every frame; only a change reaches the mixer.
    const int volume = muted_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME));
    if (!audible_ || volume == appliedVolume_) return;
    appliedVolume_ = volume;
    for (Mix_Chunk* chunk : chunks_) Mix_VolumeChunk(chunk, volume);
}

}  // namespace desktop
