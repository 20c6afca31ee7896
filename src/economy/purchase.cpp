#include "economy/purchase.h"

#include "core/Stats.h"

namespace economy {

bool buy(const Item& item) {
    // A free item needs nothing, not even a cash of zero or more.
    if (item.price > 0 && Stats::Geld < item.price) return false;
    Stats::Geld -= item.price;
    Stats::MomentanesLeben += item.life;
    Stats::MomentanesHunger += item.hunger;
    Stats::MomentaneEnergy += item.energy;
    return true;
}

}  // namespace economy
