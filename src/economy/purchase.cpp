#include "economy/purchase.h"

#include "core/Stats.h"
#include "core/wrapping.h"
#include "core/short_of_money.h"
#include "platform/sound_effects.h"

namespace economy {

bool buy(const Item& item) {
    // A free item needs nothing, not even a cash of zero or more.
    if (item.price > 0 && Stats::Geld < item.price) {
        core::tellShortOf(item.price, Stats::Geld);
        return false;
    }
    Stats::Geld -= item.price;
    if (item.price > 0) platform::playSound(platform::Sound::purchase);
    core::addTo(Stats::MomentanesLeben, item.life);
    core::addTo(Stats::MomentanesHunger, item.hunger);
    core::addTo(Stats::MomentaneEnergy, item.energy);
    return true;
}

}  // namespace economy
