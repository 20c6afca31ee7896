/*
 * Takes the vitals through a fixed order once per frame: draw, cap at the ceilings, pass negative
 * amounts on, then check for death. The values are process-wide, so other components such as
 * Aktionxy change them freely and this step brings them back in bounds. Hunger below zero costs
 * life, and energy below zero costs hunger. A handled death resets cash and vitals but leaves the
 * bank balance and the ceilings as they are.
 */
#include "core/Stats.h"

#include "core/Energymanager.h"
#include "core/Hungerkaulemanager.h"
#include "core/lebensanzeigemanager.h"
#include "core/number_text.h"
#include "core/wrapping.h"
#include "platform/sound_effects.h"

void Stats::describe(platform::Describer<Stats>& d) {
    d.value("MaxLeben", &MaxLeben);
    d.value("MomentanesLeben", &MomentanesLeben);
    d.value("MaxHunger", &MaxHunger);
    d.value("MomentanesHunger", &MomentanesHunger);
    d.value("MaxEnergy", &MaxEnergy);
    d.value("MomentaneEnergy", &MomentaneEnergy);
    d.value("Geld", &Geld);
    d.value("SicherheitsGeld", &SicherheitsGeld);
    d.value("BankGeld", &BankGeld);
    d.value("BankLevel", &BankLevel);
    d.value("Haus", &Haus);
    d.value("Luftmatraze", &Luftmatraze);
    d.value("Bett", &Bett);
    d.field("Ersterstart", &Stats::Ersterstart);
    d.field("Tod", &Stats::Tod);
    d.field("Todhilfe", &Stats::Todhilfe);
    d.field("Geldanzeige", &Stats::Geldanzeige);
    d.field("Geldanzeige2", &Stats::Geldanzeige2);
    d.field("BankGeldanzeige", &Stats::BankGeldanzeige);
    d.field("lebenbar", &Stats::lebenbar);
    d.field("Hungerbar", &Stats::Hungerbar);
    d.field("Energybar", &Stats::Energybar);
}

void Stats::update() {
    showMoney();
    showBars();
    applyCeilings();
    // Runs before the death check, so a hunger deficit that uses up the last life counts in the
    // same frame.
    passOnDeficits();
    handleDeath();
}

void Stats::showMoney() {
    if (Geldanzeige) Geldanzeige->setText(core::cashText(Geld));
    if (Geldanzeige2) Geldanzeige2->setText(core::cashText(Geld));
    if (BankGeldanzeige) BankGeldanzeige->setText(core::bankText(BankGeld));
}

// The bars show the values from before this frame's corrections.
void Stats::showBars() {
    if (lebenbar) {
        if (lebenbar->slider) lebenbar->slider->setValue(static_cast<float>(MomentanesLeben));
        lebenbar->Setmaxleben(MaxLeben);
    }
    if (Hungerbar) {
        if (Hungerbar->slider) Hungerbar->slider->setValue(static_cast<float>(MomentanesHunger));
        Hungerbar->Setmaxhunger(MaxHunger);
    }
    if (Energybar) {
        Energybar->Sethunger(MomentaneEnergy);
        Energybar->Setmaxenergy(MaxEnergy);
    }
}

// Only the upper bound is kept here. Negative values must stay as they are, because passOnDeficits
// needs their size.
void Stats::applyCeilings() {
    if (MomentanesLeben >= MaxLeben) MomentanesLeben = MaxLeben;
    if (MomentanesHunger >= MaxHunger) MomentanesHunger = MaxHunger;
    if (MomentaneEnergy >= MaxEnergy) MomentaneEnergy = MaxEnergy;
}

// An energy deficit reaches the hunger value now, and life only next frame.
void Stats::passOnDeficits() {
    // Hunger at -8 with life at 50 leaves life at 42 and hunger at 0.
    if (MomentanesHunger < 0) {
        core::addTo(MomentanesLeben, MomentanesHunger);
        MomentanesHunger = 0;
    }
    // Hunger comes first, so what energy takes from it waits a frame: hunger 3 and energy -5 leave
    // hunger at -2, which is charged to life in the next pass.
    if (MomentaneEnergy < 0) {
        core::addTo(MomentanesHunger, MomentaneEnergy);
        MomentaneEnergy = 0;
    }
}

// The first death after the scene starts is held back one frame by the guard.
void Stats::handleDeath() {
    if (MomentanesLeben > 0) return;
    if (Todhilfe) {
        if (Tod) Tod->show();
        platform::playSound(platform::Sound::death);
        // Cash goes back to 1, its value in a fresh process. The vitals get a fixed 100, even
        // where a ceiling has been raised above that.
        Geld = 1;
        MomentanesLeben = 100;
        MomentanesHunger = 100;
        MomentaneEnergy = 100;
    }
    // Nothing here clears the guard again, so later deaths are handled in the frame they are
    // found.
    Todhilfe = true;
}
