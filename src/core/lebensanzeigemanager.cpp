/*
 * Passes the life ceiling and value on to a slider as floats, and does nothing without one.
 * Stats::showBars calls Setmaxleben but sets the value on the slider itself.
 */
#include "core/lebensanzeigemanager.h"

void lebensanzeigemanager::describe(platform::Describer<lebensanzeigemanager>& d) {
    d.field("slider", &lebensanzeigemanager::slider);
    d.operation("Setmaxleben", &lebensanzeigemanager::Setmaxleben);
    d.operation("Setleben", &lebensanzeigemanager::Setleben);
}

void lebensanzeigemanager::Setmaxleben(std::int32_t maxleben) {
    if (slider) slider->setMaximum(static_cast<float>(maxleben));
}

void lebensanzeigemanager::Setleben(std::int32_t Leben) {
    if (slider) slider->setValue(static_cast<float>(Leben));
}
