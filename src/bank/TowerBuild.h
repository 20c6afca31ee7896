#pragma once
// The tower: named once, floors bought for cash in five price bands up to 100,
// and a timed routine that pays 40,000 per floor every 60 seconds.
#include <array>
#include <cstdint>

#include "bank/tower_floors.h"
#include "platform/component_type.h"

class TowerBuild final : public platform::Component {
public:
    static constexpr double kPeriodSeconds = bank::kTowerPeriodSeconds;
    static constexpr std::int32_t kIncomePerFloor = bank::kIncomePerFloor;
    static constexpr std::int32_t kMaxFloors = bank::kMaxFloors;
    static constexpr int kNameLimit = 35;

    static inline platform::Text Name;
    static inline std::int32_t Etagenanzahl = 0;
    static inline bool Namehaben = false;

    platform::InputField* Nameeingabe = nullptr;
    platform::Panel* Textfeld = nullptr;
    platform::Panel* Nametext = nullptr;
    platform::Panel* CheckKnopf = nullptr;
    platform::Label* Etagenanzahltext = nullptr;
    platform::Label* Verdienstzahltext = nullptr;
    platform::Button* Etagenkaufknopf = nullptr;
    platform::Panel* EtagekaufenMAXTEXT = nullptr;
    platform::Panel* Etagekaufentext1 = nullptr;
    platform::Panel* Etagekaufentext2 = nullptr;
    platform::Panel* Etagekaufentext3 = nullptr;
    platform::Panel* Etagekaufentext4 = nullptr;
    platform::Panel* Etagekaufentext5 = nullptr;
    platform::Label* Entgültigername = nullptr;
    std::int32_t Verdienst = 0;
    // Re-arm flag of the income routine: false asks the next frame to start it.
    bool wieder = false;

    // The income of one payment for a floor count: floors x 40,000, held at the
    // 32-bit limits. One payment of it into the cash, as the income routine makes it.
    static std::int32_t incomeFor(std::int32_t floors);
    static void payIncome(std::int32_t income);

    static void describe(platform::Describer<TowerBuild>& d);
    void update() override;

    void Fertigknopf();
    void Kaufen();

private:
    // The income routine: waits one period, then pays the latest income.
    void Einkommen();
    void showIncome();
    void showName();
    void showFloorCaptions();
    std::array<platform::Panel*, 5> priceCaptions() const;
};
