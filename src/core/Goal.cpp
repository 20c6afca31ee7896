/*
 * Binds a goal to live process-wide values and answers from them on each call. awake looks the
 * names up in the component registry and keeps pointers, so the later calls read the current value
 * without a lookup. Any failed check ends awake with usable_ still false, and NextGoal::start then
 * leaves the goal out.
 */
#include "core/Goal.h"

#include <limits>

#include "platform/debug_log.h"
#include "platform/frame_loop.h"

namespace {
// The process-wide value "Class.value" of a registered component, or nothing.
const platform::ValueInfo* findValue(const platform::Component& component, const std::string& name) {
    // "Stats.Geld" splits at the first dot into the type "Stats" and its value "Geld". A name
    // without a dot, or a component outside a loop, finds nothing.
    const auto dot = name.find('.');
    if (dot == std::string::npos || !component.loop()) return nullptr;
    const platform::ComponentType* type = component.loop()->registry().find(name.substr(0, dot));
    return type ? type->value(name.substr(dot + 1)) : nullptr;
}
}  // namespace

void Goal::describe(platform::Describer<Goal>& d) {
    d.field("measure", &Goal::measure);
    d.field("target", &Goal::target);
    d.field("reachedWhen", &Goal::reachedWhen);
    d.field("unit", &Goal::unit);
}

void Goal::awake() {
    const std::string where = object().path() + ": goal ";
    const platform::ValueInfo* measured = measure ? findValue(*this, *measure) : nullptr;
    if (!measured) return platform::log::error(where + "measures no value \"" + measure.value_or("") + "\"");
    // The variant keeps the width of the bound value, so current() reads it through the right
    // pointer type.
    if (auto* const* small = std::get_if<std::int32_t*>(&measured->ref)) value_ = static_cast<const std::int32_t*>(*small);
    else if (auto* const* large = std::get_if<std::int64_t*>(&measured->ref)) value_ = static_cast<const std::int64_t*>(*large);
    else return platform::log::error(where + *measure + " is not a whole number");
    if (reachedWhen) {
        const platform::ValueInfo* flag = findValue(*this, *reachedWhen);
        auto* const* typed = flag ? std::get_if<bool*>(&flag->ref) : nullptr;
        if (!typed) return platform::log::error(where + "\"" + *reachedWhen + "\" is no flag");
        flag_ = *typed;
    }
    const std::string kind = unit.value_or("money");
    if (kind == "levels") unit_ = Unit::levels;
    else if (kind != "money") return platform::log::error(where + "unit \"" + kind + "\" is neither money nor levels");
    usable_ = true;
}

std::int64_t Goal::current() const {
    if (auto* const* small = std::get_if<const std::int32_t*>(&value_)) return **small;
    if (auto* const* large = std::get_if<const std::int64_t*>(&value_)) return **large;
    return 0;
}

// With a flag the amount does not count: enough money without the purchase is still not reached,
// although distance() is already 0.
bool Goal::reached() const { return flag_ ? *flag_ : current() >= target; }

std::int64_t Goal::distance() const {
    const std::int64_t now = current();
    if (now >= target) return 0;
    // Far apart amounts (a debt far below zero) would overflow a plain difference.
    const auto lack = static_cast<std::uint64_t>(target) - static_cast<std::uint64_t>(now);
    // The unsigned difference is exact for any pair with now below target: 500 and -100 give 600.
    // One that no longer fits the signed range is cut to its maximum.
    return lack > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                                        : static_cast<std::int64_t>(lack);
}
