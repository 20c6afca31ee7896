#pragma once
// The main screen's next goal: the first goal of its list (core/Goal.h, the
// children of a panel, in the order of the game's progression) that is not
// reached yet, with how far away it is ("496 € to go", "2 levels to go") and a
// bar of the way there; when the money is there but the thing not bought, it
// says so. Once every goal is reached, the card says that instead.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component_type.h"
#include "platform/localization.h"

class Goal;

class NextGoal final : public platform::Component {
public:
    // The goals, as children in order.
    platform::Panel* Ziele = nullptr;
    platform::Label* Name = nullptr;
    platform::Label* Abstand = nullptr;
    platform::Slider* Balken = nullptr;

    static void describe(platform::Describer<NextGoal>& d);
    void start() override;
    void update() override;

    // The goal shown now; null when every goal is reached.
    const Goal* shown() const { return shown_; }

private:
    void write(const Goal* goal);

    std::vector<const Goal*> goals_;
    const Goal* shown_ = nullptr;
    bool written_ = false;
    std::int64_t distance_ = -1;
    std::string caption_;
    const platform::LanguageTable* language_ = nullptr;
};
