#pragma once
// Shows an object while a process-wide value lies in a range and hides it
// otherwise: a warning on the work screen while fullness is empty, a
// "collected" mark once a reward is taken. Only for objects no game rule
// shows or hides itself; the value is bound once, when the scene starts.
//
// Scene data (the component runs while its own object is active):
//   {"type": "ShownWhile", "fields": {"value": "Stats.MomentanesHunger",
//     "atMost": 0, "target": "Canvas/Jobs/Warnung"}}
// A flag counts as 0 or 1; a float is compared as it is.
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/component_type.h"

namespace platform {

class ShownWhile final : public Component {
public:
    Text value;
    std::int64_t atLeast = std::numeric_limits<std::int64_t>::min();
    std::int64_t atMost = std::numeric_limits<std::int64_t>::max();
    Panel* target = nullptr;

    static void describe(Describer<ShownWhile>& d);
    void awake() override;
    void update() override;

    // Whether the bound value lies in the range now (false while unbound).
    bool holds() const;

private:
    std::optional<ValueRef> bound_;
};

// The process-wide value "Class.value" of the loop's registry; logs why not.
std::optional<ValueRef> bindProcessValue(const Component& asking, const Text& name);

}  // namespace platform
