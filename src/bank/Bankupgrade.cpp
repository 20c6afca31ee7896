/*
 * Sells the two bank upgrades and keeps their buttons in step with what is owned. The purchases
 * and the advert grant change only the static flags, the bank level and the balance; update reads
 * the flags and the balance on the next frame and swaps the panels. The flags are shared by all
 * instances, and restoreTierFromFlags rebuilds the level from them.
 */
#include "bank/Bankupgrade.h"

#include <algorithm>

#include "core/Stats.h"
#include "core/saturating.h"
#include "platform/ui_handles.h"
#include "platform/sound_effects.h"

void Bankupgrade::describe(platform::Describer<Bankupgrade>& d) {
    // The two flags are static, so they are registered by address; the rest go in as members of an
    // instance.
    d.value("Premiumupgradate", &Premiumupgradate);
    d.value("Deluxupgradate", &Deluxupgradate);
    d.field("PremiumKnopf", &Bankupgrade::PremiumKnopf);
    d.field("Deluxknopf", &Bankupgrade::Deluxknopf);
    d.field("PremiumSchloss", &Bankupgrade::PremiumSchloss);
    d.field("DeluxSchloss", &Bankupgrade::DeluxSchloss);
    d.field("PremiumKnopf2", &Bankupgrade::PremiumKnopf2);
    d.field("Deluxknopf2", &Bankupgrade::Deluxknopf2);
    d.field("Premiumtextunlock", &Bankupgrade::Premiumtextunlock);
    d.field("Premiumtextupgrade", &Bankupgrade::Premiumtextupgrade);
    d.field("Deluxtextunlock", &Bankupgrade::Deluxtextunlock);
    d.field("Deluxtextupgrade", &Bankupgrade::Deluxtextupgrade);
    d.operation("BankupgradeNormal1", &Bankupgrade::BankupgradeNormal1);
    d.operation("BankupgradeDelux1", &Bankupgrade::BankupgradeDelux1);
    d.operation("BankupgradeAD", &Bankupgrade::grantAdvertUpgrade);
}

// Only ever unlocks and hides: a balance that drops again leaves an upgrade open.
void Bankupgrade::update() {
    if (Stats::BankGeld >= kPremiumUnlock) unlockPremium();
    // Once Delux is owned this step must stop, or it would show the Delux button again each frame
    // just before the next line hides it.
    if (Premiumupgradate && !Deluxupgradate) offerDelux();
    if (Deluxupgradate) platform::hide(Deluxknopf);
}

void Bankupgrade::unlockPremium() {
    platform::hide(PremiumSchloss);
    platform::setPressable(PremiumKnopf2, true);
    platform::hide(Premiumtextunlock);
    platform::show(Premiumtextupgrade);
}

void Bankupgrade::offerDelux() {
    platform::hide(PremiumKnopf);
    platform::show(Deluxknopf);
    // The Delux button replaces the Premium one at once, but stays locked until the balance
    // reaches 1,000,000.
    if (Stats::BankGeld < kDeluxUnlock) return;
    platform::setPressable(Deluxknopf2, true);
    platform::hide(DeluxSchloss);
    platform::hide(Deluxtextunlock);
    platform::show(Deluxtextupgrade);
}

// The unlock thresholds lie below the prices, so an open upgrade may still be unaffordable.
void Bankupgrade::BankupgradeNormal1() {
    if (Stats::BankGeld < kPremiumPrice) return;
    platform::playSound(platform::Sound::purchase);
    core::addSaturating(Stats::BankLevel, 1);
    Stats::BankGeld -= kPremiumPrice;
    Premiumupgradate = true;
}

void Bankupgrade::BankupgradeDelux1() {
    // The price lies above the deposit cap of 1,000,000, so deposits alone cannot reach it;
    // interest has to carry the balance there.
    if (Stats::BankGeld < kDeluxPrice) return;
    platform::playSound(platform::Sound::purchase);
    core::addSaturating(Stats::BankLevel, 1);
    Stats::BankGeld -= kDeluxPrice;
    Deluxupgradate = true;
}

void Bankupgrade::BankupgradeAD() {
    core::addSaturating(Stats::BankLevel, 1);
    Premiumupgradate = true;
}

void Bankupgrade::restoreTierFromFlags() {
    const std::int64_t fromFlags = (Premiumupgradate ? 1 : 0) + (Deluxupgradate ? 1 : 0);
    // Taking the larger value makes repeated calls harmless: both flags with level 0 give 2, and a
    // level of 3 stays 3.
    Stats::BankLevel = std::max(Stats::BankLevel, fromFlags);
}
