/*
 * Fills the vitals once per component: start() clears Ersterstart, and a component whose field is
 * already false changes nothing.
 */
#include "persistence/spaeterstart.h"

#include "core/Stats.h"

void spaeterstart::describe(platform::Describer<spaeterstart>& d) { d.field("Ersterstart", &spaeterstart::Ersterstart); }

void spaeterstart::start() {
    if (!Ersterstart) return;
    Stats::MomentanesLeben = Stats::MaxLeben;
    Stats::MomentanesHunger = Stats::MaxHunger;
    Stats::MomentaneEnergy = Stats::MaxEnergy;
    Ersterstart = false;
}
