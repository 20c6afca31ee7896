#pragma once
// The property screen: a house, an air mattress and a bed, each bought once
// for cash. Owning one sets the player record's flag (Stats::Haus,
// Stats::Luftmatraze, Stats::Bett), which is all the food shop and the
// sleeping places look at: the house opens the noodles, the air mattress and
// the bed open their sleeping places. Like the vehicles, a per-frame step
// shows what is owned from the flags, so a restored save looks the same.
//
// The prices sit on the ladder of the vehicles: the air mattress before the
// bicycle, the bed between the bicycle and the Toyota, the house at the BWM's.
#include <cstdint>

#include "platform/component_type.h"

class PropertyDealer final : public platform::Component {
public:
    static constexpr std::int64_t kAirMattressPrice = 250;
    static constexpr std::int64_t kBedPrice = 5'000;
    static constexpr std::int64_t kHousePrice = 100'000;

    platform::Button* LuftmatrazeKnopf = nullptr;
    platform::Panel* LuftmatrazeGekauftTEXT = nullptr;
    platform::Panel* LuftmatrazeKaufText = nullptr;
    platform::Button* BettKnopf = nullptr;
    platform::Panel* BettGekauftTEXT = nullptr;
    platform::Panel* BettKaufText = nullptr;
    platform::Button* HausKnopf = nullptr;
    platform::Panel* HausGekauftTEXT = nullptr;
    platform::Panel* HausKaufText = nullptr;

    static void describe(platform::Describer<PropertyDealer>& d);
    void update() override;

    void Luftmatraze();
    void Bett();
    void Haus();
};
