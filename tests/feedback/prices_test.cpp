// The prices the scene declares for its rows are the prices the operations
// ask: for every priced object of the shipped game scene, a press one euro
// short of it is refused and a press with it pays it. (The window dims a row
// by the declared price alone; this keeps the two from drifting apart.) The
// bank's buttons look unavailable while their slider holds nothing.
#include <gtest/gtest.h>

#include <cctype>

#include "bank/TowerBuild.h"
#include "bank/Bankupgrade.h"
#include "core/Stats.h"
#include "game/components.h"
#include "platform/scene_loader.h"
#include "support/scene_fixture.h"

namespace {

// Whether a price is paid from a process-wide balance (cash, bank balance),
// rather than the amount a slider holds ("nothing to move" for the bank's buttons).
bool paidFromABalance(const platform::Price& price) {
    const auto dot = price.from.find('.');
    const platform::ComponentType* type = game::components().find(price.from.substr(0, dot));
    return type && type->value(price.from.substr(dot + 1));
}

// Every object of the shipped game scene priced from a balance, by path.
const std::vector<std::string>& pricedPaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> found;
        auto result = platform::loadSceneFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "scenes" / "game.json", game::components());
        if (result.scene)
            result.scene->forEachObject([&found](platform::SceneObject& object) {
                if (object.price && paidFromABalance(*object.price)) found.push_back(object.path());
            });
        return found;
    }();
    return paths;
}

class DeclaredPrice : public testing_support::SceneFixture, public ::testing::WithParamInterface<std::size_t> {
protected:
    // The button a press of the row goes to: the priced object or the nearest around it.
    platform::Button& rowOf(platform::SceneObject& priced) {
        for (platform::SceneObject* at = &priced; at; at = at->parent())
            if (at->kind() == platform::ObjectKind::button) return static_cast<platform::Button&>(*at);
        throw std::runtime_error(priced.path() + " lies in no button");
    }

    // Its screen alone shown, with what opens the row: a house for the noodles,
    // Premium taken for Delux, the floors of a tower price band.
    void prepare(platform::SceneObject& priced) {
        platform::SceneObject* screen = &priced;
        while (screen->parent() && screen->parent()->parent()) screen = screen->parent();
        for (const auto& each : object("Canvas").children())
            if (each->name() != "Systeme" && each->name() != "HUD") each->setShown(each.get() == screen);
        Stats::Haus = priced.path().find("/Nudeln/") != std::string::npos;
        Bankupgrade::Premiumupgradate = priced.path().find("/Delux/") != std::string::npos;
        const std::string name = priced.name();
        if (name.rfind("Etagekaufentext", 0) == 0) TowerBuild::Etagenanzahl = 20 * (name.back() - '1') + 1;
    }

    std::int64_t& balanceOf(const platform::SceneObject& priced) { return *const_cast<std::int64_t*>(priced.price->balance); }

    // Frames for the per-frame steps to open the row, then the screen's sliders at their maxima.
    void holding(platform::Button& row, std::int64_t& balance, std::int64_t amount) {
        balance = amount;
        frames(2);
        loop.scene()->forEachObject([](platform::SceneObject& object) {
            if (object.kind() == platform::ObjectKind::slider && object.active()) {
                auto& slider = static_cast<platform::Slider&>(object);
                slider.setValue(slider.maximum());
            }
        });
        frames(1);
        balance = amount;
        ASSERT_TRUE(row.active() && row.pressable()) << row.path();
    }
};

TEST(DeclaredPrices, TheShopsDealerBankAndTowerDeclareTheirs) { EXPECT_GE(pricedPaths().size(), 27u); }

TEST_P(DeclaredPrice, AskedByTheOperationAndNotAEuroLess) {
    const std::string path = pricedPaths().at(GetParam());
    loadGameScene();
    frames(1);
    chooseFirstLanguage();
    platform::SceneObject& priced = object(path);
    prepare(priced);
    platform::Button& row = rowOf(priced);
    const std::int64_t amount = priced.price->amount;
    std::int64_t& balance = balanceOf(priced);

    holding(row, balance, amount - 1);
    EXPECT_EQ(priced.price->missing(), 1);
    row.press();
    EXPECT_EQ(balance, amount - 1) << path << ": one euro short, the press took money";

    holding(row, balance, amount);
    EXPECT_EQ(priced.price->missing(), 0);
    row.press();
    EXPECT_LT(balance, amount) << path << ": with the declared price the press paid nothing";
}

INSTANTIATE_TEST_SUITE_P(ShippedScene, DeclaredPrice, ::testing::Range<std::size_t>(0, pricedPaths().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             std::string name;
                             for (char ch : pricedPaths()[param.param]) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace

namespace {

class NothingToMove : public testing_support::SceneFixture {};

TEST_F(NothingToMove, TheBanksButtonsAreShortWhileTheirAmountIsZero) {
    loadGameScene();
    frames(1);
    chooseFirstLanguage();
    Stats::Geld = 500;
    Stats::BankGeld = 300;
    object("Canvas/Main").hide();
    object("Canvas/Bankscreen").show();
    frames(2);
    EXPECT_GT(object("Canvas/Bankscreen/Einzahlen").price->missing(), 0);
    EXPECT_GT(object("Canvas/Bankscreen/Auszahlen").price->missing(), 0);
    slider("Canvas/Bankscreen/Einzahlenslider").setValue(200);
    slider("Canvas/Bankscreen/Auszahlenslider").setValue(100);
    frames(1);
    EXPECT_EQ(object("Canvas/Bankscreen/Einzahlen").price->missing(), 0);
    EXPECT_EQ(object("Canvas/Bankscreen/Auszahlen").price->missing(), 0);
}

}  // namespace
