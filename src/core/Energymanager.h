#pragma once
// The energy bar: one slider, set by the status step. Its value setter is
// called Sethunger, as the hunger bar's is.
#include <cstdint>

#include "platform/component_type.h"

class Energymanager final : public platform::Component {
public:
    platform::Slider* slider = nullptr;

    static void describe(platform::Describer<Energymanager>& d);
    void Setmaxenergy(std::int32_t maxenergy);
    void Sethunger(std::int32_t Energy);
};
