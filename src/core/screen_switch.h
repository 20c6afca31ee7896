#pragma once
// What both screen-switch components share: a press hides the screen the
// button belongs to, then shows the one it leads to. No history is kept.
#include "platform/component_type.h"
#include "platform/ui_handles.h"

namespace core {

template <class Self>
class ScreenSwitch : public platform::Component {
public:
    platform::Panel* Momentanesfenster = nullptr;
    platform::Panel* Gewolltetesfenster = nullptr;

    // Hiding first means a switch whose two panels are the same leaves it shown.
    void Klick() {
        platform::hide(Momentanesfenster);
        platform::show(Gewolltetesfenster);
    }

    static void describe(platform::Describer<Self>& d) {
        d.template field<platform::Panel*>("Momentanesfenster", &Self::Momentanesfenster);
        d.template field<platform::Panel*>("Gewolltetesfenster", &Self::Gewolltetesfenster);
        d.operation("Klick", &Self::Klick);
    }
};

}  // namespace core
