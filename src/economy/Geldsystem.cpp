/*
 * Pays the player for work and opens the better-paid jobs as the level rises. Each job operation
 * hands its row of the pay table to work(), which changes cash, hunger value, energy and
 * experience in one press. Separately, update() compares the level with the same rows and switches
 * the matching button and panels through open(). The level gates only the button: the operation
 * behind it pays at any level.
 */
#include "economy/Geldsystem.h"

#include <cstdint>

#include "core/Stats.h"
#include "core/levelmanager.h"
#include "core/saturating.h"
#include "core/wrapping.h"
#include "economy/job_pay.h"
#include "platform/ui_handles.h"
#include "platform/sound_effects.h"

namespace {

// A job checks nothing: working on an empty stomach drives the vitals below
// zero, and the status step turns that into lost life.
void work(const economy::JobPay& job) {
    platform::playSound(platform::Sound::coin);
    // Cash stops at its type's maximum, while the two vitals below wrap. One press of
    // Zeitungsverteiler gives 30 cash and 3 experience for 6 hunger value and 6 energy.
    core::addSaturating(Stats::Geld, job.cash);
    core::addTo(Stats::MomentanesHunger, -job.cost);
    core::addTo(Stats::MomentaneEnergy, -job.cost);
    levelmanager::XP += job.experience;
}

void open(platform::Button* knopf, platform::Panel* levelNotice, platform::Panel* caption) {
    platform::setPressable(knopf, true);
    platform::hide(levelNotice);
    platform::show(caption);
}

}  // namespace

void Geldsystem::describe(platform::Describer<Geldsystem>& d) {
    d.field("ZeitungsKnopf", &Geldsystem::ZeitungsKnopf);
    d.field("BraucheLevel5text", &Geldsystem::BraucheLevel5text);
    d.field("Zeitungstext", &Geldsystem::Zeitungstext);
    d.field("PostboteKnopf", &Geldsystem::PostboteKnopf);
    d.field("BraucheLevel10text", &Geldsystem::BraucheLevel10text);
    d.field("Postbotetext", &Geldsystem::Postbotetext);
    d.field("PaketeKnopf", &Geldsystem::PaketeKnopf);
    d.field("BraucheLevel20text", &Geldsystem::BraucheLevel20text);
    d.field("Pakettext", &Geldsystem::Pakettext);
    d.operation("Flaschensammler", &Geldsystem::Flaschensammler);
    d.operation("Zeitungsverteiler", &Geldsystem::Zeitungsverteiler);
    d.operation("Postbote", &Geldsystem::Postbote);
    d.operation("Paketbote", &Geldsystem::Paketbote);
    d.operation("ZeitungsverteilerAktivierer", &Geldsystem::ZeitungsverteilerAktivierer);
    d.operation("PostboteAktivierer", &Geldsystem::PostboteAktivierer);
    d.operation("PacketAktivierer", &Geldsystem::PacketAktivierer);
}

// Opening is repeated in every qualifying frame; nothing closes a job again.
void Geldsystem::update() {
    // Three separate tests, not a chain, so one frame can open several jobs: level 12 passes 5 and
    // 10 but not 20, which opens two of the three.
    if (levelmanager::Level >= economy::kZeitungsverteiler.openFromLevel) ZeitungsverteilerAktivierer();
    if (levelmanager::Level >= economy::kPostbote.openFromLevel) PostboteAktivierer();
    if (levelmanager::Level >= economy::kPaketbote.openFromLevel) PacketAktivierer();
}

// This job's row opens from level 0, so it has no test in update() and no button field here.
void Geldsystem::Flaschensammler() { work(economy::kFlaschensammler); }
void Geldsystem::Zeitungsverteiler() { work(economy::kZeitungsverteiler); }
void Geldsystem::Postbote() { work(economy::kPostbote); }
void Geldsystem::Paketbote() { work(economy::kPaketbote); }

void Geldsystem::ZeitungsverteilerAktivierer() { open(ZeitungsKnopf, BraucheLevel5text, Zeitungstext); }
void Geldsystem::PostboteAktivierer() { open(PostboteKnopf, BraucheLevel10text, Postbotetext); }
void Geldsystem::PacketAktivierer() { open(PaketeKnopf, BraucheLevel20text, Pakettext); }
