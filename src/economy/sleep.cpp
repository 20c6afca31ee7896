#include "economy/sleep.h"

#include <algorithm>

#include "core/Stats.h"
#include "core/wrapping.h"
#include "economy/purchase.h"
#include "platform/ui_handles.h"

namespace {

void openPlace(platform::Button* knopf, platform::Panel* notice, platform::Panel* caption) {
    platform::setPressable(knopf, true);
    platform::hide(notice);
    platform::show(caption);
}

}  // namespace

void sleep::describe(platform::Describer<sleep>& d) {
    d.value("Unlimitedsleep", &Unlimitedsleep);
    d.field("EnergychipKnopf", &sleep::EnergychipKnopf);
    d.field("ChipGekauftTEXT", &sleep::ChipGekauftTEXT);
    d.field("ChipKaufText", &sleep::ChipKaufText);
    d.field("LuftmatrazeKnopf", &sleep::LuftmatrazeKnopf);
    d.field("LuftmatrazenichtTEXT", &sleep::LuftmatrazenichtTEXT);
    d.field("LuftmatrazeKaufText", &sleep::LuftmatrazeKaufText);
    d.field("BettKnopf", &sleep::BettKnopf);
    d.field("BettnichthabenTEXT", &sleep::BettnichthabenTEXT);
    d.field("BettKaufText", &sleep::BettKaufText);
    d.operation("Boden", &sleep::Boden);
    d.operation("Zeitungs", &sleep::Zeitungs);
    d.operation("Hobounterschlupf", &sleep::Hobounterschlupf);
    d.operation("Luftmatraze", &sleep::Luftmatraze);
    d.operation("Bett", &sleep::Bett);
    d.operation("Schlafkapsel", &sleep::Schlafkapsel);
    d.operation("Energytablette", &sleep::Energytablette);
    d.operation("Energychipsonde", &sleep::Energychipsonde);
}

// The status step cuts the topped-up energy back to the raised ceiling. Only
// the furniture buttons are gated; their operations do not look at the flags.
// A chip bought in an earlier run shows as bought, as the purchase left it.
void sleep::update() {
    if (Unlimitedsleep) {
        core::addTo(Stats::MomentaneEnergy, 99);
        showChipBought();
    }
    if (Stats::Luftmatraze) openPlace(LuftmatrazeKnopf, LuftmatrazenichtTEXT, LuftmatrazeKaufText);
    if (Stats::Bett) openPlace(BettKnopf, BettnichthabenTEXT, BettKaufText);
}

void sleep::Boden() { economy::buy({.price = 0, .hunger = -20, .energy = 30}); }
void sleep::Zeitungs() { economy::buy({.price = 5, .hunger = -20, .energy = 35}); }
void sleep::Hobounterschlupf() { economy::buy({.price = 20, .hunger = -15, .energy = 40}); }
void sleep::Luftmatraze() { economy::buy({.price = 0, .hunger = -15, .energy = 40}); }
void sleep::Bett() { economy::buy({.price = 0, .hunger = -10, .energy = 60}); }
void sleep::Schlafkapsel() { economy::buy({.price = 2'000, .hunger = -5, .energy = 70}); }
void sleep::Energytablette() { economy::buy({.price = 500, .hunger = -40, .energy = 100}); }

void sleep::Energychipsonde() {
    if (!economy::buy({.price = 100'000, .energy = 99'999'999})) return;
    core::addTo(Stats::MaxEnergy, kChipCeilingRaise);
    Unlimitedsleep = true;
    showChipBought();
}

void sleep::showChipBought() {
    platform::setPressable(EnergychipKnopf, false);
    platform::show(ChipGekauftTEXT);
    platform::hide(ChipKaufText);
}

// Set rather than raised, so a second load in one process does not lift it twice.
void sleep::restoreEnergyChip() {
    if (Unlimitedsleep) Stats::MaxEnergy = std::max(Stats::MaxEnergy, Stats::kCeilingAtStart + kChipCeilingRaise);
}
