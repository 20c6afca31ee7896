#pragma once
// Experience and levels: once per frame the level component fills the level
// bar from the experience, raises the level when the bar is full, and shows
// the level number.
#include <cstdint>

#include "platform/component_type.h"
#include "platform/live_text.h"

class levelmanager final : public platform::Component {
public:
    static inline float XP = 0;
    static inline float benötigteXP = 100;
    // Recomputed every frame from XP and benötigteXP, so never saved.
    static inline float Prozentfülle = 0;
    static inline std::int32_t Level = 1;

    platform::Slider* slider = nullptr;
    platform::Label* Text = nullptr;
    // Beside the level label: "45 / 100 XP", the experience and what the next level needs.
    platform::Label* Erfahrungtext = nullptr;

    static void describe(platform::Describer<levelmanager>& d);
    void update() override;

private:
    void fillBar();
    static void raiseLevelWhenFull();
    void showExperience();
    platform::LiveText experience_{"hud.xp"};
};
