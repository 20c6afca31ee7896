/*
 * Turns button presses into changes of the process-wide player values. A damage press only adds to
 * a pending amount on this component; the per-frame step subtracts that amount from the matching
 * Stats vital and clears it. Experience and cash skip the queue and change levelmanager::XP and
 * Stats::Geld at once. No bounds are checked here, so a vital can drop below zero until the step
 * in Stats deals with it.
 */
#include "core/Aktionxy.h"

#include "core/Stats.h"
#include "core/levelmanager.h"
#include "core/number_text.h"
#include "core/quick_cash.h"
#include "core/saturating.h"
#include "core/wrapping.h"
#include "platform/debug_log.h"
#include "platform/open_link.h"
#include "platform/settings.h"

void Aktionxy::describe(platform::Describer<Aktionxy>& d) {
    d.value("bekommenxp", &bekommenxp);
    d.field("Schaden", &Aktionxy::Schaden);
    d.field("Schadenhunger", &Aktionxy::Schadenhunger);
    d.field("Schadenenergy", &Aktionxy::Schadenenergy);
    d.operation("klick", &Aktionxy::klick);
    d.operation("Klickhunger", &Aktionxy::Klickhunger);
    d.operation("Klickenergy", &Aktionxy::Klickenergy);
    d.operation("Klicklevel", &Aktionxy::Klicklevel);
    d.operation("Geldmehr", &Aktionxy::Geldmehr);
    d.operation("Discord", &Aktionxy::Discord);
}

// The settings are read by the front end before any scene loads.
void Aktionxy::awake() { communityLink_ = platform::settings().textOr("community_link", ""); }

void Aktionxy::update() {
    applyLifeDamage();
    applyHungerLoss();
    applyEnergyLoss();
}

// A pending amount of zero or below (as scene data may set it) is never applied.
void Aktionxy::applyLifeDamage() {
    if (Schaden < 1) return;
    core::addTo(Stats::MomentanesLeben, -Schaden);
    Schaden = 0;
}

// Three presses of Klickhunger before a frame queue 24, which takes a hunger value of 100 down to
// 76 in one go.
void Aktionxy::applyHungerLoss() {
    if (Schadenhunger < 1) return;
    core::addTo(Stats::MomentanesHunger, -Schadenhunger);
    Schadenhunger = 0;
    platform::log::info("Apfel1000");
}

void Aktionxy::applyEnergyLoss() {
    if (Schadenenergy < 1) return;
    // The result may be negative; Stats::passOnDeficits then takes the shortfall from the hunger
    // value.
    core::addTo(Stats::MomentaneEnergy, -Schadenenergy);
    Schadenenergy = 0;
    platform::log::info("Birne1000");
}

void Aktionxy::klick() { core::addTo(Schaden, 10); }

void Aktionxy::Klickhunger() {
    core::addTo(Schadenhunger, 8);
    platform::log::info("Apfel2");
}

void Aktionxy::Klickenergy() {
    core::addTo(Schadenenergy, 5);
    platform::log::info("birne1");
}

void Aktionxy::Klicklevel() {
    // The level is not touched here: levelmanager works out the new fill in its own per-frame
    // step.
    levelmanager::XP += static_cast<float>(bekommenxp);
    platform::log::info(core::integerText(bekommenxp));
}

void Aktionxy::Geldmehr() { core::addSaturating(Stats::Geld, core::kGeldmehrCash); }

void Aktionxy::Discord() {
    // Without a link there is nothing to open, so the press ends in a warning.
    if (communityLink_.empty()) {
        platform::log::warning("no community link in the settings (community_link)");
        return;
    }
    platform::openLink(communityLink_);
}
