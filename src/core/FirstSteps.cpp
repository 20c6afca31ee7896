/*
 * Walks the player through a guide of three steps and remembers when it is over. The step number
 * drives it: update takes it from 0 to 1 once Main is active, naechster raises it up to 3, and
 * beenden sets the process-wide flag that keeps update from starting again.
 */
#include "core/FirstSteps.h"

#include "platform/ui_handles.h"

void FirstSteps::describe(platform::Describer<FirstSteps>& d) {
    d.value("Anleitunggesehen", &Anleitunggesehen);
    d.field("Anleitung", &FirstSteps::Anleitung);
    d.field("Schritt1", &FirstSteps::Schritt1);
    d.field("Schritt2", &FirstSteps::Schritt2);
    d.field("Schritt3", &FirstSteps::Schritt3);
    d.field("Weiter", &FirstSteps::Weiter);
    d.field("Fertig", &FirstSteps::Fertig);
    d.field("Main", &FirstSteps::Main);
    d.operation("naechster", &FirstSteps::naechster);
    d.operation("beenden", &FirstSteps::beenden);
}

// A new game's language panel comes first: the guide waits for the main screen.
void FirstSteps::update() {
    if (Anleitunggesehen || step_ != 0 || !Main || !Main->active()) return;
    platform::show(Anleitung);
    showStep(1);
}

void FirstSteps::showStep(int step) {
    step_ = step;
    const std::array<platform::Panel*, 3> steps{Schritt1, Schritt2, Schritt3};
    for (int i = 0; i < 3; ++i) {
        // Steps count from 1 and the array from 0: step 2 shows steps[1] and hides the other two.
        if (i + 1 == step) platform::show(steps[static_cast<std::size_t>(i)]);
        else platform::hide(steps[static_cast<std::size_t>(i)]);
    }
    if (step == 3) {
        platform::hide(Weiter);
        platform::show(Fertig);
    } else {
        platform::show(Weiter);
        platform::hide(Fertig);
    }
}

void FirstSteps::naechster() {
    if (step_ >= 1 && step_ < 3) showStep(step_ + 1);
}

void FirstSteps::beenden() {
    // step_ keeps its value, but a new component starts at 0 again, so the flag has to block the
    // restart.
    Anleitunggesehen = true;
    platform::hide(Anleitung);
}
