#include "economy/purchase.h"

#include "core/Stats.h"
#include "core/wrapping.h"
#include "platform/toasts.h"
#include "platform/sound_effects.h"

namespace economy {

void refuseForCash(std::int64_t price) { refuseForLack(price, Stats::Geld); }

void refuseForLack(std::int64_t price, std::int64_t balance) {
    // The difference of two amounts far apart would not fit; such a lack is "more than the price".
    const std::int64_t lack = balance < 0 ? price : price - balance;
    platform::toast(platform::ToastKind::refused, "toast.short", {lack}, "icon_cash");
}

bool buy(const Item& item) {
    // A free item needs nothing, not even a cash of zero or more.
    if (item.price > 0 && Stats::Geld < item.price) {
        refuseForCash(item.price);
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
