#pragma once
// The hunger bar: one slider, set by the status step.
#include <cstdint>

#include "platform/component_type.h"

class Hungerkaulemanager final : public platform::Component {
public:
    platform::Slider* slider = nullptr;

    static void describe(platform::Describer<Hungerkaulemanager>& d);
    void Setmaxhunger(std::int32_t maxhunger);
    void Sethunger(std::int32_t Hunger);
};
