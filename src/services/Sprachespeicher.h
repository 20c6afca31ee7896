#pragma once
// Remembers the language a language button chose; nothing else reads it and
// it is not saved (the saved index is savesystem.interger).
#include <cstdint>

#include "platform/component_type.h"

class Sprachespeicher final : public platform::Component {
public:
    static inline std::int32_t Sprache = 0;

    static void describe(platform::Describer<Sprachespeicher>& d);
    void auswahl(std::int32_t Zahl);
};
