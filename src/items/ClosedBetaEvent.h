#pragma once
// The hunt for two hidden heads on the game screens and its three reward
// offers. Each offer's collect button opens in a frame that begins with the
// found count at the offer's step; its advert button grants it without the hunt.
#include <cstdint>

#include "platform/component_type.h"
#include "platform/live_text.h"

class Inventorymanage;

class ClosedBetaEvent final : public platform::Component {
public:
    static inline bool Eventhobo = false;
    static inline bool Eventhobo2 = false;
    static inline bool Ersterrewardgenommen = false;
    static inline bool Zweiterrewardgenommen = false;
    static inline bool Dritterrewardgenommen = false;
    // Never set or read; kept for the rewards that may one day give items.
    static inline Inventorymanage* Inventory = nullptr;

    std::int32_t SecretHobosanzahl = 0;
    platform::Button* ErsterColllect = nullptr;
    platform::Button* ErsterColllectAD = nullptr;
    platform::Button* ZweiterColllect = nullptr;
    platform::Button* ZweiterColllectAD = nullptr;
    platform::Button* DritterColllect = nullptr;
    platform::Button* DritterColllectAD = nullptr;
    platform::Panel* ErsterColllect2 = nullptr;
    platform::Panel* ErsterColllectAD2 = nullptr;
    platform::Panel* ZweiterColllect2 = nullptr;
    platform::Panel* ZweiterColllectAD2 = nullptr;
    platform::Panel* DritterColllect2 = nullptr;
    platform::Panel* DritterColllectAD2 = nullptr;
    platform::Panel* Hobo1 = nullptr;
    platform::Panel* Hobo2 = nullptr;
    platform::Label* Erstertext = nullptr;
    platform::Label* Zweitertext = nullptr;
    platform::Label* Drittertext = nullptr;
    // Not read by any operation.
    platform::Text Welchesitem = "ClosedBeta";
    // Beside the labels above: the hunt's progress as a player reads it ("heads found: 1 of 2").
    platform::Label* Fundtext = nullptr;

    static void describe(platform::Describer<ClosedBetaEvent>& d);
    void update() override;

    void HoboKopf();
    void HoboKopf2();
    void NOADErsterreward();
    void NOADZweiterreward();
    void NOADDritterreward();

private:
    void showProgress();
    void openCollectButton();
    void recountFoundHeads();
    void hideTakenOffers();
    platform::LiveText found_{"event.found"};
};
