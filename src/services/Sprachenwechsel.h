#pragma once
// A language switch that was never wired up: its operation, start step and
// per-frame step do nothing. Kept so that scene data naming it still loads.
#include "platform/component_type.h"

class Sprachenwechsel final : public platform::Component {
public:
    static void describe(platform::Describer<Sprachenwechsel>& d);
    void spracheanders();
};
