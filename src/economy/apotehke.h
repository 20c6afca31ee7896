#pragma once
// The pharmacy: a free syringe with a rare random draw, five paid treatments,
// and the lasting apple that lifts the life ceiling.
#include <cstdint>
#include <memory>

#include "platform/component_type.h"
#include "platform/random.h"

class apotehke final : public platform::Component {
public:
    // Declared beside the other shops' lasting flags; nothing sets or reads it.
    static inline bool Unlimitedhealth = false;

    platform::Button* ObjektapfelKnopf = nullptr;
    platform::Panel* ApfelGekauftTEXT = nullptr;
    platform::Panel* ApfelKaufText = nullptr;
    std::int32_t zufallszahl = 0;

    static void describe(platform::Describer<apotehke>& d);

    void spritze();
    void Asperin();
    void Hustensaft();
    void Arztpraxis();
    void Krankenhaus();
    void FirstMedic();
    void ObjApfel();

    // Whether a syringe draw has hit the rare number; nothing in the game reads it.
    bool rareDrawHit() const { return tod; }

private:
    bool tod = false;
    // Made once with the component and never reseeded.
    std::unique_ptr<platform::Random> rnd = platform::makeRandom();
};
