#pragma once
// The life bar: one slider, set by the status step.
#include <cstdint>

#include "platform/component_type.h"

class lebensanzeigemanager final : public platform::Component {
public:
    platform::Slider* slider = nullptr;

    static void describe(platform::Describer<lebensanzeigemanager>& d);
    void Setmaxleben(std::int32_t maxleben);
    void Setleben(std::int32_t Leben);
};
