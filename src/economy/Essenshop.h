#pragma once
// The food shop: six meals and the stomach tube, one operation per item.
#include "platform/component_type.h"
#include "platform/rising.h"

class Essenshop final : public platform::Component {
public:
    static inline bool Unlimitedhunger = false;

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

private:
    platform::Rising noodlesOpened_;
};
