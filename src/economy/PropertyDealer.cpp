/*
 * Sells the air mattress, the bed and the house, and keeps their buttons and captions in line with
 * what is owned. An operation goes through buyOnce(), which pays by economy::buy and then sets the
 * flag in Stats. update() reads those same flags every frame, so a flag set elsewhere gives the
 * same picture as a purchase made here.
 */
#include "economy/PropertyDealer.h"

#include "core/Stats.h"
#include "economy/purchase.h"
#include "platform/ui_handles.h"

namespace {

void showOwned(platform::Button* knopf, platform::Panel* gekauft, platform::Panel* kauf) {
    platform::show(gekauft);
    platform::hide(kauf);
    platform::setPressable(knopf, false);
}

// As with the vehicles, the button made not pressable keeps a thing from
// being bought twice.
void buyOnce(std::int64_t price, bool& owned, platform::Button* knopf, platform::Panel* gekauft, platform::Panel* kauf) {
    // A refusal leaves the flag and the panels as they were. With 5,200 cash the bed leaves 200,
    // and the air mattress at 250 is then refused as 50 short.
    if (!economy::buy({.price = price})) return;
    // The reference is to the flag in Stats itself, so other components see the purchase without
    // being told.
    owned = true;
    // Done here as well as in update(), so the button is already closed before the next frame.
    showOwned(knopf, gekauft, kauf);
}

}  // namespace

void PropertyDealer::describe(platform::Describer<PropertyDealer>& d) {
    d.field("LuftmatrazeKnopf", &PropertyDealer::LuftmatrazeKnopf);
    d.field("LuftmatrazeGekauftTEXT", &PropertyDealer::LuftmatrazeGekauftTEXT);
    d.field("LuftmatrazeKaufText", &PropertyDealer::LuftmatrazeKaufText);
    d.field("BettKnopf", &PropertyDealer::BettKnopf);
    d.field("BettGekauftTEXT", &PropertyDealer::BettGekauftTEXT);
    d.field("BettKaufText", &PropertyDealer::BettKaufText);
    d.field("HausKnopf", &PropertyDealer::HausKnopf);
    d.field("HausGekauftTEXT", &PropertyDealer::HausGekauftTEXT);
    d.field("HausKaufText", &PropertyDealer::HausKaufText);
    d.operation("Luftmatraze", &PropertyDealer::Luftmatraze);
    d.operation("Bett", &PropertyDealer::Bett);
    d.operation("Haus", &PropertyDealer::Haus);
}

void PropertyDealer::update() {
    if (Stats::Luftmatraze) showOwned(LuftmatrazeKnopf, LuftmatrazeGekauftTEXT, LuftmatrazeKaufText);
    if (Stats::Bett) showOwned(BettKnopf, BettGekauftTEXT, BettKaufText);
    if (Stats::Haus) showOwned(HausKnopf, HausGekauftTEXT, HausKaufText);
}

void PropertyDealer::Luftmatraze() {
    buyOnce(kAirMattressPrice, Stats::Luftmatraze, LuftmatrazeKnopf, LuftmatrazeGekauftTEXT, LuftmatrazeKaufText);
}
void PropertyDealer::Bett() { buyOnce(kBedPrice, Stats::Bett, BettKnopf, BettGekauftTEXT, BettKaufText); }
void PropertyDealer::Haus() { buyOnce(kHousePrice, Stats::Haus, HausKnopf, HausGekauftTEXT, HausKaufText); }
