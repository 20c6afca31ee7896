/*
 * Registers spracheanders by name for scene data; calling it changes nothing.
 */
#include "services/Sprachenwechsel.h"

void Sprachenwechsel::describe(platform::Describer<Sprachenwechsel>& d) {
    d.operation("spracheanders", &Sprachenwechsel::spracheanders);
}

void Sprachenwechsel::spracheanders() {}
