#pragma once
// The food shop: six meals and the stomach tube, one operation per item.
#include <cstdint>

#include "platform/component_type.h"

class Essenshop final : public platform::Component {
public:
    // Set by the stomach tube; saved, so the tube stays bought after a restart.
    static inline bool Unlimitedhunger = false;

    static constexpr std::int32_t kTubeCeilingRaise = 9'999;

    platform::Button* SondenKnopf = nullptr;
    platform::Panel* SondenGekauftTEXT = nullptr;
    platform::Panel* SondenKaufText = nullptr;
    platform::Button* NudelnKnopf = nullptr;
    platform::Panel* HAUSKAUFENTEXT = nullptr;
    platform::Panel* NudelnKaufText = nullptr;

    static void describe(platform::Describer<Essenshop>& d);
    void update() override;

    void Muell();
    void Apfel();
    void Doner();
    void Nudeln();
    void Dreigange();
    void Neungang();
    void Magensonde();

    // After a load: a tube bought in an earlier run raises the ceiling again.
    static void restoreStomachTube();

private:
    void showTubeBought();
};
