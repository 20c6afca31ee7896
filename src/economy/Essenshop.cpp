#include "economy/Essenshop.h"

#include <algorithm>

#include "core/Stats.h"
#include "core/wrapping.h"
#include "economy/purchase.h"
#include "platform/ui_handles.h"

void Essenshop::describe(platform::Describer<Essenshop>& d) {
    d.value("Unlimitedhunger", &Unlimitedhunger);
    d.field("SondenKnopf", &Essenshop::SondenKnopf);
    d.field("SondenGekauftTEXT", &Essenshop::SondenGekauftTEXT);
    d.field("SondenKaufText", &Essenshop::SondenKaufText);
    d.field("NudelnKnopf", &Essenshop::NudelnKnopf);
    d.field("HAUSKAUFENTEXT", &Essenshop::HAUSKAUFENTEXT);
    d.field("NudelnKaufText", &Essenshop::NudelnKaufText);
    d.operation("Muell", &Essenshop::Muell);
    d.operation("Apfel", &Essenshop::Apfel);
    d.operation("Doner", &Essenshop::Doner);
    d.operation("Nudeln", &Essenshop::Nudeln);
    d.operation("Dreigange", &Essenshop::Dreigange);
    d.operation("Neungang", &Essenshop::Neungang);
    d.operation("Magensonde", &Essenshop::Magensonde);
}

// Only the noodles button is gated by the house; the operation is not. A tube
// bought in an earlier run shows as bought, as the purchase left it.
void Essenshop::update() {
    if (Unlimitedhunger) showTubeBought();
    if (!Stats::Haus) return;
    platform::setPressable(NudelnKnopf, true);
    platform::hide(HAUSKAUFENTEXT);
    platform::show(NudelnKaufText);
}

void Essenshop::Muell() { economy::buy({.price = 0, .hunger = 5, .energy = -5}); }
void Essenshop::Apfel() { economy::buy({.price = 1, .hunger = 5, .energy = -1}); }
void Essenshop::Doner() { economy::buy({.price = 4, .hunger = 10}); }
void Essenshop::Nudeln() { economy::buy({.price = 3, .hunger = 10}); }
void Essenshop::Dreigange() { economy::buy({.price = 20, .hunger = 40}); }
void Essenshop::Neungang() { economy::buy({.price = 99, .hunger = 99}); }

void Essenshop::Magensonde() {
    if (!economy::buy({.price = 420'000, .hunger = 12'000})) return;
    core::addTo(Stats::MaxHunger, kTubeCeilingRaise);
    Unlimitedhunger = true;
    showTubeBought();
}

void Essenshop::showTubeBought() {
    platform::setPressable(SondenKnopf, false);
    platform::show(SondenGekauftTEXT);
    platform::hide(SondenKaufText);
}

// The ceiling is set rather than raised, so a second load in one process does
// not lift it twice.
void Essenshop::restoreStomachTube() {
    if (Unlimitedhunger) Stats::MaxHunger = std::max(Stats::MaxHunger, Stats::kCeilingAtStart + kTubeCeilingRaise);
}
