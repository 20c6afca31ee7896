/*
 * Checks the pharmacy component on a small JSON scene: the syringe with its random draw, and the
 * lasting apple. A generator with a fixed result is installed through the platform's random
 * factory before the scene loads, and it reports the requested bounds back into the fixture. The
 * tests then set cash and life in the static Stats fields, call the component's methods directly
 * and read back vitals, log and captions. Only the last test runs a frame, to let the status step
 * act.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Stats.h"
#include "economy/apotehke.h"
#include "platform/random.h"
#include "support/scene_fixture.h"

namespace {

using platform::LogLevel;

constexpr const char* kPharmacyScene = R"({"objects": [{"name": "Apotheke", "children": [
    {"name": "Apfel", "kind": "button"}, {"name": "ApfelGekauft", "shown": false}, {"name": "ApfelKauf"}
  ],
  "components": [{"type": "apotehke", "fields": {
    "ObjektapfelKnopf": "Apotheke/Apfel", "ApfelGekauftTEXT": "Apotheke/ApfelGekauft", "ApfelKaufText": "Apotheke/ApfelKauf"}}]},
  {"name": "Systeme", "components": [{"type": "Stats"}]}]})";

// Always draws the same number and remembers what it was asked for.
class FixedRandom final : public platform::Random {
public:
    FixedRandom(int number, int* low, int* high) : number_(number), low_(low), high_(high) {}
    // The bounds go out through pointers into the fixture, because the generator itself is handed
    // over to its user as a unique_ptr.
    int range(int low, int highExclusive) override {
        *low_ = low;
        *high_ = highExclusive;
        return number_;
    }

private:
    int number_;
    int* low_;
    int* high_;
};

class Pharmacy : public testing_support::SceneFixture {
protected:
    // Installs a generator that draws number, then builds the pharmacy.
    void loadWithDraw(int number) {
        // The factory must be in place before load(), since the component makes its generator
        // while the scene is built.
        platform::setRandomFactory([this, number] {
            ++generatorsMade;
            return std::make_unique<FixedRandom>(number, &askedLow, &askedHigh);
        });
        load(kPharmacyScene);
    }
    // The installed lambda captures this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { platform::setRandomFactory(nullptr); }

    int generatorsMade = 0;
    int askedLow = 0, askedHigh = 0;
};

struct Draw {
    int number;
    bool rare;
};

class SyringeDraw : public Pharmacy, public ::testing::WithParamInterface<Draw> {};

TEST_P(SyringeDraw, OnlyTheRareNumberLogsTodAndTheVitalsChangeAlike) {
    loadWithDraw(GetParam().number);
    Stats::MomentanesLeben = 40;
    Stats::Geld = 0;
    apotehke& pharmacy = the<apotehke>();
    pharmacy.spritze();
    EXPECT_EQ(pharmacy.zufallszahl, GetParam().number);
    EXPECT_EQ(pharmacy.rareDrawHit(), GetParam().rare);
    EXPECT_EQ(loggedCount(LogLevel::error, "TOD"), GetParam().rare ? 1 : 0);
    EXPECT_EQ(Stats::MomentanesLeben, 41) << "one life, whatever the draw";
    EXPECT_EQ(Stats::Geld, 0);
    EXPECT_EQ(askedLow, 1);
    // The upper bound is exclusive, so 99,999 is the highest number that can come up.
    EXPECT_EQ(askedHigh, 100'000) << "1 to 99,999 inclusive";
}

// The one hit, its two neighbours and both ends of the range.
INSTANTIATE_TEST_SUITE_P(Draws, SyringeDraw,
                         ::testing::Values(Draw{35230, true}, Draw{35229, false}, Draw{35231, false}, Draw{1, false},
                                           Draw{99'999, false}));

TEST_F(Pharmacy, GeneratorIsMadeOnceWithTheComponent) {
    loadWithDraw(7);
    EXPECT_EQ(generatorsMade, 1);
    for (int i = 0; i < 5; ++i) the<apotehke>().spritze();
    EXPECT_EQ(generatorsMade, 1);
}

TEST_F(Pharmacy, SyringeWorksWithoutCashAndGivesExactlyOneLifePerPress) {
    loadWithDraw(3);
    Stats::Geld = -10;
    Stats::MomentanesLeben = 5;
    for (int i = 0; i < 3; ++i) the<apotehke>().spritze();
    EXPECT_EQ(Stats::MomentanesLeben, 8);
    EXPECT_EQ(Stats::Geld, -10);
}

TEST_F(Pharmacy, LastingAppleSetsTheCeilingAndTheStatusStepTrimsLifeToIt) {
    loadWithDraw(3);
    Stats::Geld = 5'000'000;
    Stats::MomentanesLeben = 50;
    the<apotehke>().ObjApfel();
    EXPECT_EQ(Stats::MaxLeben, 9'999'999);
    // The purchase adds to life without clamping: 50 + 9,999,999 = 10,000,049, which is 50 above
    // the new ceiling until a frame runs.
    EXPECT_EQ(Stats::MomentanesLeben, 50 + 9'999'999);
    EXPECT_FALSE(button("Apotheke/Apfel").pressable());
    EXPECT_TRUE(object("Apotheke/ApfelGekauft").shown());
    EXPECT_FALSE(object("Apotheke/ApfelKauf").shown());
    EXPECT_FALSE(apotehke::Unlimitedhealth) << "the apple does not set it";

    frames(1);
    EXPECT_EQ(Stats::MomentanesLeben, 9'999'999);
}

}  // namespace
