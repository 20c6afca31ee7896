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
    // The lasting apple has been bought; saved, so it stays bought after a restart.
    static inline bool lastingAppleBought = false;

    static constexpr std::int32_t kAppleCeiling = 9'999'999;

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
    void update() override;

    // After a load: an apple bought in an earlier run sets the ceiling again.
    static void restoreLastingApple();

    // Whether a syringe draw has hit the rare number; nothing in the game reads it.
    bool rareDrawHit() const { return tod; }

private:
    void showAppleBought();

    bool tod = false;
    // Made once with the component and never reseeded.
    std::unique_ptr<platform::Random> rnd = platform::makeRandom();
};
