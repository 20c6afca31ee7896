#pragma once
// The background music and its volume slider. The slider is the source of the
// volume, read anew every frame; only the first frame goes the other way and
// puts the stored volume into the slider.
#include "platform/component_type.h"
#include "platform/music_player.h"

class MusicScript final : public platform::Component {
public:
    // Saved as "Lautstaercke"; 0 (silent) to 1 (full).
    static inline float Musiklaut = 0;
    // The scene's one music player, shared with the adverts, which mute it.
    // Set when the component is created, before any reader's start step.
    static inline platform::MusicPlayer* Audioplayer = nullptr;

    platform::Slider* Mslider = nullptr;
    bool laden = true;

    static void describe(platform::Describer<MusicScript>& d);
    void awake() override;
    void start() override;
    void update() override;

    // The music button: the music always plays from its beginning after a press.
    void Klick();
};
