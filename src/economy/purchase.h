#pragma once
// The shops' common rule: an item is bought only when the cash covers its
// price, and then all of its changes apply at once. Vital ceilings are left to
// the status step.
#include <cstdint>

namespace economy {

struct Item {
    std::int64_t price = 0;
    std::int32_t life = 0;
    std::int32_t hunger = 0;
    std::int32_t energy = 0;
};

// True when bought; false (and nothing changed but a toast saying what is
// missing) when the cash is short.
// An item with price 0 is always taken.
bool buy(const Item& item);

}  // namespace economy
