/*
 * Keeps the chosen number, as given, in a static that instances share.
 */
#include "services/Sprachespeicher.h"

void Sprachespeicher::describe(platform::Describer<Sprachespeicher>& d) {
    d.value("Sprache", &Sprache);
    d.operation("auswahl", &Sprachespeicher::auswahl);
}

void Sprachespeicher::auswahl(std::int32_t Zahl) { Sprache = Zahl; }
