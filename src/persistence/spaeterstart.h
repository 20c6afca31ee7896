#pragma once
// Fills the three vitals to their maxima when it starts; where it sits in the
// scene decides when that is (with the main screen of a new game).
#include "platform/component_type.h"

class spaeterstart final : public platform::Component {
public:
    bool Ersterstart = true;

    static void describe(platform::Describer<spaeterstart>& d);
    void start() override;
};
