#pragma once
// The player record (process-wide values) and the status component of the game
// scene, whose per-frame step redraws cash, bank balance and bars and keeps the
// vitals in bounds.
#include <cstdint>

#include "platform/component_type.h"

class lebensanzeigemanager;
class Hungerkaulemanager;
class Energymanager;

class Stats final : public platform::Component {
public:
    // The three ceilings of a fresh process, before a lasting purchase lifts one.
    static constexpr std::int32_t kCeilingAtStart = 100;

    static inline std::int32_t MaxLeben = 100;
    static inline std::int32_t MomentanesLeben = 1;
    static inline std::int32_t MaxHunger = 100;
    static inline std::int32_t MomentanesHunger = 0;
    static inline std::int32_t MaxEnergy = 100;
    static inline std::int32_t MomentaneEnergy = 0;
    static inline std::int64_t Geld = 1;
    // Tamper guard on Geld; only saved and loaded.
    static inline std::int64_t SicherheitsGeld = 0;
    static inline std::int64_t BankGeld = 0;
    static inline std::int64_t BankLevel = 0;
    static inline bool Haus = false;
    static inline bool Luftmatraze = false;
    static inline bool Bett = false;

    bool Ersterstart = true;
    platform::Panel* Tod = nullptr;
    bool Todhilfe = false;
    platform::Label* Geldanzeige = nullptr;
    platform::Label* Geldanzeige2 = nullptr;
    platform::Label* BankGeldanzeige = nullptr;
    lebensanzeigemanager* lebenbar = nullptr;
    Hungerkaulemanager* Hungerbar = nullptr;
    Energymanager* Energybar = nullptr;

    static void describe(platform::Describer<Stats>& d);
    void update() override;

private:
    void showMoney();
    void showBars();
    static void applyCeilings();
    static void passOnDeficits();
    void handleDeath();
};
