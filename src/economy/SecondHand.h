#pragma once
// The vehicle dealer: six vehicles, each bought once for cash. Owning one opens
// its part of the map; the bicycle also reveals the way to the bank and the BWM
// the way to the tower. The flags are saved, and the per-frame step turns them
// into the visible state, so a restored save shows the same map.
#include <cstdint>

#include <array>

#include "platform/component_type.h"
#include "platform/rising.h"

class SecondHand final : public platform::Component {
public:
    static inline bool Fahrad = false;
    static inline bool Toyotaa = false;
    static inline bool BWMa = false;
    static inline bool Teslora = false;
    static inline bool Apachea = false;
    static inline bool Teleportera = false;

    platform::Panel* Bank = nullptr;
    platform::Panel* TowerBuild = nullptr;
    platform::Button* FahradKnopf = nullptr;
    platform::Panel* FahradGekauftTEXT = nullptr;
    platform::Panel* FahradKaufText = nullptr;
    platform::Panel* Kartenteil1 = nullptr;
    platform::Button* ToyotaKnopf = nullptr;
    platform::Panel* ToyotaGekauftTEXT = nullptr;
    platform::Panel* ToyotaKaufText = nullptr;
    platform::Panel* Kartenteil2 = nullptr;
    platform::Button* BWMKnopf = nullptr;
    platform::Panel* BWMGekauftTEXT = nullptr;
    platform::Panel* BWMKaufText = nullptr;
    platform::Panel* Kartenteil3 = nullptr;
    platform::Button* TeslorKnopf = nullptr;
    platform::Panel* TeslorGekauftTEXT = nullptr;
    platform::Panel* TeslorKaufText = nullptr;
    platform::Panel* Kartenteil4 = nullptr;
    platform::Button* ApacheKnopf = nullptr;
    platform::Panel* ApacheGekauftTEXT = nullptr;
    platform::Panel* ApacheKaufText = nullptr;
    platform::Panel* Kartenteil5 = nullptr;
    platform::Button* TeleporterKnopf = nullptr;
    platform::Panel* TeleporterGekauftTEXT = nullptr;
    platform::Panel* TeleporterKaufText = nullptr;
    platform::Panel* Kartenteil6 = nullptr;

    static void describe(platform::Describer<SecondHand>& d);
    void update() override;

    void Fahrrad();
    void Toyota();
    void BWM();
    void Teslor();
    void Apache();
    void Teleporter();

private:
    static void describeFields(platform::Describer<SecondHand>& d);
    void announceOpenedParts();
    std::array<platform::Rising, 6> partsOpened_;
};
