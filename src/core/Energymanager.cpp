/*
 * Passes the energy ceiling and the energy value on to a slider as floats, and does nothing while
 * no slider is bound.
 */
#include "core/Energymanager.h"

void Energymanager::describe(platform::Describer<Energymanager>& d) {
    d.field("slider", &Energymanager::slider);
    d.operation("Setmaxenergy", &Energymanager::Setmaxenergy);
    d.operation("Sethunger", &Energymanager::Sethunger);
}

void Energymanager::Setmaxenergy(std::int32_t maxenergy) {
    if (slider) slider->setMaximum(static_cast<float>(maxenergy));
}

void Energymanager::Sethunger(std::int32_t Energy) {
    if (slider) slider->setValue(static_cast<float>(Energy));
}
