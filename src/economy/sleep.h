#pragma once
// The sleeping places: seven places and aids that turn hunger value (and mostly
// cash) into energy, and the energy chip that keeps energy topped up.
//
// The class shares its name with the C library's sleep(); where both are
// visible, name the class as `class sleep`.
#include <cstdint>

#include "platform/component_type.h"

class sleep final : public platform::Component {
public:
    // Set by the energy chip; saved, so the chip stays bought after a restart.
    static inline bool Unlimitedsleep = false;

    static constexpr std::int32_t kChipCeilingRaise = 99'999'999;

    platform::Button* EnergychipKnopf = nullptr;
    platform::Panel* ChipGekauftTEXT = nullptr;
    platform::Panel* ChipKaufText = nullptr;
    platform::Button* LuftmatrazeKnopf = nullptr;
    platform::Panel* LuftmatrazenichtTEXT = nullptr;
    platform::Panel* LuftmatrazeKaufText = nullptr;
    platform::Button* BettKnopf = nullptr;
    platform::Panel* BettnichthabenTEXT = nullptr;
    platform::Panel* BettKaufText = nullptr;

    static void describe(platform::Describer<sleep>& d);
    void update() override;

    void Boden();
    void Zeitungs();
    void Hobounterschlupf();
    void Luftmatraze();
    void Bett();
    void Schlafkapsel();
    void Energytablette();
    void Energychipsonde();

    // After a load: a chip bought in an earlier run raises the ceiling again.
    static void restoreEnergyChip();

private:
    void showChipBought();
};
