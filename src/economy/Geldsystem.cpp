#include "economy/Geldsystem.h"

#include <cstdint>

#include "core/Stats.h"
#include "core/levelmanager.h"
#include "core/saturating.h"
#include "core/wrapping.h"
#include "platform/toasts.h"
#include "platform/ui_handles.h"

namespace {

// A job checks nothing: working on an empty stomach drives the vitals below
// zero, and the status step turns that into lost life.
void work(std::int64_t cash, std::int32_t cost, float experience) {
    core::addSaturating(Stats::Geld, cash);
    core::addTo(Stats::MomentanesHunger, -cost);
    core::addTo(Stats::MomentaneEnergy, -cost);
    levelmanager::XP += experience;
    // What the press earned rises from its button.
    platform::floatGain("float.money", "float.money", {cash});
    platform::floatGain("float.xp", "float.xp", {static_cast<std::int64_t>(experience)});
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
    announceOpenedJobs();
    if (levelmanager::Level >= 5) ZeitungsverteilerAktivierer();
    if (levelmanager::Level >= 10) PostboteAktivierer();
    if (levelmanager::Level >= 20) PacketAktivierer();
}

// A job reached in play gets a toast; one a loaded save already had does not.
void Geldsystem::announceOpenedJobs() {
    const struct {
        std::int32_t level;
        const char* name;
        const char* picture;
        platform::Rising& opened;
    } jobs[] = {{5, "jobs.zeitung", "job_newspaper", newspaperOpened_},
                {10, "jobs.postbote", "job_postman", postmanOpened_},
                {20, "jobs.paket", "job_parcels", parcelsOpened_}};
    for (const auto& job : jobs)
        if (job.opened(levelmanager::Level >= job.level))
            platform::toast(platform::ToastKind::unlock, "toast.job_open", {platform::TextArg::key(job.name)}, job.picture);
}

void Geldsystem::Flaschensammler() { work(10, 5, 2); }
void Geldsystem::Zeitungsverteiler() { work(30, 6, 3); }
void Geldsystem::Postbote() { work(100, 7, 5); }
void Geldsystem::Paketbote() { work(250, 8, 10); }

void Geldsystem::ZeitungsverteilerAktivierer() { open(ZeitungsKnopf, BraucheLevel5text, Zeitungstext); }
void Geldsystem::PostboteAktivierer() { open(PostboteKnopf, BraucheLevel10text, Postbotetext); }
void Geldsystem::PacketAktivierer() { open(PaketeKnopf, BraucheLevel20text, Pakettext); }
