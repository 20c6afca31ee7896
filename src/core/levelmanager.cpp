#include "core/levelmanager.h"

#include <cmath>

#include "core/number_text.h"
#include "core/saturating.h"
#include "platform/toasts.h"
#include "platform/ui_handles.h"
#include "platform/sound_effects.h"

namespace {
// Whole points as a player counts them; nothing shown for a value that is not a number.
std::int64_t wholeOf(double value) {
    if (!(value >= -9e18 && value <= 9e18)) return 0;
    return static_cast<std::int64_t>(std::floor(value));
}
}  // namespace

void levelmanager::describe(platform::Describer<levelmanager>& d) {
    d.value("XP", &XP);
    d.value("benötigteXP", &benötigteXP);
    d.value("Prozentfülle", &Prozentfülle);
    d.value("Level", &Level);
    d.field("slider", &levelmanager::slider);
    d.field("Text", &levelmanager::Text);
    d.field("Erfahrungtext", &levelmanager::Erfahrungtext);
}

// The bar is set before the level-up, so it shows the old fill for one frame
// while the label already shows the new level.
void levelmanager::update() {
    fillBar();
    raiseLevelWhenFull();
    platform::setText(Text, core::integerText(Level));
    showExperience();
}

// Beside the bar: the experience gathered and what leaving this level takes
// (the requirement squared over 100, as the bar's fill works).
void levelmanager::showExperience() {
    const double needed = static_cast<double>(benötigteXP) * static_cast<double>(benötigteXP) / 100.0;
    experience_.show(Erfahrungtext, wholeOf(XP), wholeOf(needed));
}

void levelmanager::fillBar() {
    if (slider) slider->setMaximum(benötigteXP);
    Prozentfülle = XP / benötigteXP * 100.0f;
    if (slider) slider->setValue(Prozentfülle);
}

// The fill is compared with the requirement itself, not with 100: leaving
// level L takes benötigteXP squared over 100. Experience beyond that is lost,
// and a comparison with a value that is not a number never raises the level.
void levelmanager::raiseLevelWhenFull() {
    if (!(Prozentfülle >= benötigteXP)) return;
    platform::playSound(platform::Sound::levelUp);
    core::addSaturating(Level, 1);
    benötigteXP += 50;
    XP = 0;
    platform::toast(platform::ToastKind::success, "toast.level_up", {Level}, "bar_level");
}
