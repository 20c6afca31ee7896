#pragma once
// One goal of the next-goal card (core/NextGoal.h), declared in the scene:
// what it measures (a process-wide value named "Class.value"), the amount it
// needs, and optionally the flag that says it is reached (a purchase); its
// object's caption names it. Without a flag a goal is reached once the value
// reaches the amount.
//
//   {"name": "Fahrrad", "kind": "label", "caption": "goal.fahrrad", "components": [{"type": "Goal",
//    "fields": {"measure": "Stats.Geld", "target": 500, "reachedWhen": "SecondHand.Fahrad", "unit": "money"}}]}
//
// The names are bound once, when the scene is created; a name that names no
// value, or a value of the wrong kind, is logged and the goal left out.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/component_type.h"

class Goal final : public platform::Component {
public:
    enum class Unit { money, levels };

    platform::Text measure;
    std::int64_t target = 0;
    platform::Text reachedWhen;
    // "money" (the distance in euros) or "levels".
    platform::Text unit;

    static void describe(platform::Describer<Goal>& d);
    void awake() override;

    bool usable() const { return usable_; }
    bool reached() const;
    std::int64_t current() const;
    std::int64_t distance() const;
    Unit unitKind() const { return unit_; }

private:
    std::variant<std::monostate, const std::int32_t*, const std::int64_t*> value_;
    const bool* flag_ = nullptr;
    Unit unit_ = Unit::money;
    bool usable_ = false;
};
