#pragma once
// The two account upgrades, Premium and Delux, paid from the bank balance;
// each raises the bank tier by one. The per-frame step unlocks and swaps the
// upgrade buttons from the balance and the process-wide flags.
#include <cstdint>

#include "platform/component_type.h"

class Bankupgrade final : public platform::Component {
public:
    static inline bool Premiumupgradate = false;
    static inline bool Deluxupgradate = false;

    static constexpr std::int64_t kPremiumUnlock = 10'000;
    static constexpr std::int64_t kPremiumPrice = 300'000;
    static constexpr std::int64_t kDeluxUnlock = 1'000'000;
    static constexpr std::int64_t kDeluxPrice = 5'000'000;

    platform::Panel* PremiumKnopf = nullptr;
    platform::Panel* Deluxknopf = nullptr;
    platform::Panel* PremiumSchloss = nullptr;
    platform::Panel* DeluxSchloss = nullptr;
    platform::Button* PremiumKnopf2 = nullptr;
    platform::Button* Deluxknopf2 = nullptr;
    platform::Panel* Premiumtextunlock = nullptr;
    platform::Panel* Premiumtextupgrade = nullptr;
    platform::Panel* Deluxtextunlock = nullptr;
    platform::Panel* Deluxtextupgrade = nullptr;

    static void describe(platform::Describer<Bankupgrade>& d);
    void update() override;

    void BankupgradeNormal1();
    void BankupgradeDelux1();
    // The bank advert's grant: Premium and one tier more, free of charge.
    static void BankupgradeAD();

    // After a load: the tier the saved upgrades give (one each), so that an
    // upgrade paid for in an earlier run still pays its interest. A tier that
    // stands higher already (adverts in this process) is kept.
    static void restoreTierFromFlags();

private:
    // The component table holds instance operations only; this one forwards
    // to the process-wide grant so scripts and buttons can reach it too.
    void grantAdvertUpgrade() { BankupgradeAD(); }

    void unlockPremium();
    void offerDelux();
};
