/*
 * Passes the hunger ceiling and value on to a slider as floats; without a slider both calls do
 * nothing. Stats::showBars uses Setmaxhunger but writes the value to the slider directly.
 */
#include "core/Hungerkaulemanager.h"

void Hungerkaulemanager::describe(platform::Describer<Hungerkaulemanager>& d) {
    d.field("slider", &Hungerkaulemanager::slider);
    d.operation("Setmaxhunger", &Hungerkaulemanager::Setmaxhunger);
    d.operation("Sethunger", &Hungerkaulemanager::Sethunger);
}

void Hungerkaulemanager::Setmaxhunger(std::int32_t maxhunger) {
    if (slider) slider->setMaximum(static_cast<float>(maxhunger));
}

void Hungerkaulemanager::Sethunger(std::int32_t Hunger) {
    if (slider) slider->setValue(static_cast<float>(Hunger));
}
