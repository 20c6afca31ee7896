#include "economy/apotehke.h"

#include "core/Stats.h"
#include "economy/purchase.h"
#include "platform/debug_log.h"
#include "platform/ui_handles.h"

namespace {
constexpr int kRareDraw = 35230;
}  // namespace

void apotehke::describe(platform::Describer<apotehke>& d) {
    d.value("Unlimitedhealth", &Unlimitedhealth);
    d.value("lastingAppleBought", &lastingAppleBought);
    d.field("ObjektapfelKnopf", &apotehke::ObjektapfelKnopf);
    d.field("ApfelGekauftTEXT", &apotehke::ApfelGekauftTEXT);
    d.field("ApfelKaufText", &apotehke::ApfelKaufText);
    d.field("zufallszahl", &apotehke::zufallszahl);
    d.operation("spritze", &apotehke::spritze);
    d.operation("Asperin", &apotehke::Asperin);
    d.operation("Hustensaft", &apotehke::Hustensaft);
    d.operation("Arztpraxis", &apotehke::Arztpraxis);
    d.operation("Krankenhaus", &apotehke::Krankenhaus);
    d.operation("FirstMedic", &apotehke::FirstMedic);
    d.operation("ObjApfel", &apotehke::ObjApfel);
}

// The draw only marks and logs the rare number; the vitals are not touched.
void apotehke::spritze() {
    economy::buy({.price = 0, .life = 1});
    zufallszahl = rnd->range(1, 100'000);
    if (zufallszahl != kRareDraw) return;
    tod = true;
    platform::log::error("TOD");
}

void apotehke::Asperin() { economy::buy({.price = 55, .life = 5}); }
void apotehke::Hustensaft() { economy::buy({.price = 100, .life = 8, .energy = 1}); }
void apotehke::Arztpraxis() { economy::buy({.price = 180, .life = 20}); }
void apotehke::Krankenhaus() { economy::buy({.price = 400, .life = 55, .energy = 5}); }
void apotehke::FirstMedic() { economy::buy({.price = 1'000, .life = 120, .hunger = 10, .energy = 20}); }

// The ceiling is set, not raised: a second apple would not lift it further.
void apotehke::ObjApfel() {
    if (!economy::buy({.price = 5'000'000, .life = kAppleCeiling})) return;
    Stats::MaxLeben = kAppleCeiling;
    lastingAppleBought = true;
    showAppleBought();
}

// An apple bought in an earlier run shows as bought, as the purchase left it.
void apotehke::update() {
    if (lastingAppleBought) showAppleBought();
}

void apotehke::showAppleBought() {
    platform::show(ApfelGekauftTEXT);
    platform::hide(ApfelKaufText);
    platform::setPressable(ObjektapfelKnopf, false);
}

void apotehke::restoreLastingApple() {
    if (lastingAppleBought) Stats::MaxLeben = kAppleCeiling;
}
