/*
 * Shows or hides a target according to whether a registry value lies in an inclusive range. awake
 * looks the value up once and keeps the reference; each update reads through it, so changes are
 * seen without another lookup. Before awake, or after a failed lookup, holds is false and update
 * hides the target.
 */
#include "platform/shown_while.h"

#include <cmath>
#include <type_traits>

#include "platform/debug_log.h"
#include "platform/frame_loop.h"

namespace platform {

std::optional<ValueRef> bindProcessValue(const Component& asking, const Text& name) {
    const std::string text = name.value_or("");
    const auto dot = text.find('.');
    // Splits at the first dot: "Stats.MomentanesHunger" looks up type "Stats", then its value
    // "MomentanesHunger".
    const ComponentType* type =
        asking.loop() && dot != std::string::npos ? asking.loop()->registry().find(text.substr(0, dot)) : nullptr;
    const ValueInfo* info = type ? type->value(text.substr(dot + 1)) : nullptr;
    if (!info) {
        log::error(asking.object().path() + ": " + asking.type().name + " names no process-wide value \"" + text + "\"");
        return std::nullopt;
    }
    return info->ref;
}

void ShownWhile::describe(Describer<ShownWhile>& d) {
    d.field("value", &ShownWhile::value);
    d.field("atLeast", &ShownWhile::atLeast);
    d.field("atMost", &ShownWhile::atMost);
    d.field("target", &ShownWhile::target);
}

void ShownWhile::awake() { bound_ = bindProcessValue(*this, value); }

bool ShownWhile::holds() const {
    if (!bound_) return false;
    return std::visit(
        [this](auto* v) -> bool {
            using V = std::remove_pointer_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Text>) {
                return false;
            } else if constexpr (std::is_floating_point_v<V>) {
                // NaN fails both comparisons, so it hides the target.
                return *v >= static_cast<V>(atLeast) && *v <= static_cast<V>(atMost);
            } else {
                // A flag becomes 0 or 1 here, so atLeast 1 means "is set".
                const auto number = static_cast<std::int64_t>(*v);
                return number >= atLeast && number <= atMost;
            }
        },
        *bound_);
}

void ShownWhile::update() {
    if (target) target->setShown(holds());
}

}  // namespace platform
