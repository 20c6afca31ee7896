#pragma once
// Quick actions for testing: buttons that queue damage to one vital each, grant
// experience or cash, and open the community chat. Queued damage is applied
// once by the next per-frame step, however many presses came before it.
#include <cstdint>
#include <string>

#include "platform/component_type.h"

class Aktionxy final : public platform::Component {
public:
    static inline std::int32_t bekommenxp = 1;

    std::int32_t Schaden = 0;
    std::int32_t Schadenhunger = 0;
    std::int32_t Schadenenergy = 0;

    static void describe(platform::Describer<Aktionxy>& d);
    void awake() override;
    void update() override;

    void klick();
    void Klickhunger();
    void Klickenergy();
    void Klicklevel();
    void Geldmehr();
    void Discord();

private:
    void applyLifeDamage();
    void applyHungerLoss();
    void applyEnergyLoss();

    std::string communityLink_;
};
