#pragma once
// The first steps: a short guide of three steps over the main screen (work
// earns cash but costs fullness and energy; eating and sleeping fill them up;
// empty bars cost life). It comes once the main screen is there (after the
// language choice of a new game), can be skipped at any step, and once done
// or skipped it never comes again: that is kept in the save.
//
// Scene data (on an object that stays active; the guide is a modal panel):
//   {"type": "FirstSteps", "fields": {"Anleitung": "...", "Schritt1": "...", "Schritt2": "...",
//    "Schritt3": "...", "Weiter": "...", "Fertig": "...", "Main": "Canvas/Main"}}
#include <array>

#include "platform/component_type.h"

class FirstSteps final : public platform::Component {
public:
    // Saved as "Anleitung.txt": the guide has been done or skipped.
    static inline bool Anleitunggesehen = false;

    platform::Panel* Anleitung = nullptr;
    platform::Panel* Schritt1 = nullptr;
    platform::Panel* Schritt2 = nullptr;
    platform::Panel* Schritt3 = nullptr;
    // "Next" on the first two steps, "Let's go" on the last.
    platform::Panel* Weiter = nullptr;
    platform::Panel* Fertig = nullptr;
    // The guide waits until this screen is there.
    platform::Panel* Main = nullptr;

    static void describe(platform::Describer<FirstSteps>& d);
    void update() override;

    void naechster();
    // Done or skipped: the guide goes for good.
    void beenden();

    int step() const { return step_; }

private:
    void showStep(int step);

    int step_ = 0;  // 0 while the guide is not shown
};
