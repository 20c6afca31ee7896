#include "core/levelmanager.h"

#include "core/number_text.h"
#include "core/saturating.h"
#include "platform/toasts.h"
#include "platform/ui_handles.h"
#include "platform/sound_effects.h"

void levelmanager::describe(platform::Describer<levelmanager>& d) {
    d.value("XP", &XP);
    d.value("benötigteXP", &benötigteXP);
    d.value("Prozentfülle", &Prozentfülle);
    d.value("Level", &Level);
    d.field("slider", &levelmanager::slider);
    d.field("Text", &levelmanager::Text);
}

// The bar is set before the level-up, so it shows the old fill for one frame
// while the label already shows the new level.
void levelmanager::update() {
    fillBar();
    raiseLevelWhenFull();
    platform::setText(Text, core::integerText(Level));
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
