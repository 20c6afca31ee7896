// What was paid for is still there after the program starts again: the bank
// tier of the saved upgrades and the three lasting shop items, bought by
// presses in one run of the real game and looked at in the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/child_process.h"

namespace {

class BoughtRestart : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pfand-bought-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string run(const std::string& script) {
        std::ofstream(dir_ / "script.txt") << script;
        testing_support::ChildProcess game(
            {PFAND_BINARY, "--headless", "--data-dir", (dir_ / "data").string(), "--script", (dir_ / "script.txt").string()});
        const int status = game.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.output;
        return game.output;
    }

    std::filesystem::path dir_;
};

TEST_F(BoughtRestart, TheBankTierAndTheLastingItemsSurviveARestart) {
    // The end of the script saves; the next run is a continued game.
    run(R"(frames 2
set FirstSteps.Anleitunggesehen true
press Canvas/Spracheauswählen/Sprache1
set Stats.Geld 6000000
press Canvas/Main/Menu/ZumEssen
press Canvas/Essen/Magensonde
press Canvas/Essen/Zurueck
press Canvas/Main/Menu/ZurApotheke
press Canvas/Apotheke/ObjApfel
press Canvas/Apotheke/Zurueck
set Stats.Geld 100000
press Canvas/Main/Menu/ZumSchlafen
press Canvas/Schlafen/Energychip
press Canvas/Schlafen/Zurueck
set Stats.BankGeld 300000
set SecondHand.Fahrad true
frames 2
press Canvas/Main/Menu/ZurKarte
press Canvas/Karte/Bank
frames 2
press Canvas/Bankscreen/Premium/Knopf
print Stats.BankLevel
)");
    const std::string next = run(R"(frames 2
print Stats.BankLevel
print Stats.MaxHunger
print Stats.MaxLeben
print Stats.MaxEnergy
print Essenshop.Unlimitedhunger
print sleep.Unlimitedsleep
press Canvas/Main/Menu/ZumEssen
frames 1
print Canvas/Essen/Magensonde
)");
    for (const char* expected : {"Stats.BankLevel = 1", "Stats.MaxHunger = 10099", "Stats.MaxLeben = 9999999",
                                 "Stats.MaxEnergy = 100000099", "Essenshop.Unlimitedhunger = true",
                                 "sleep.Unlimitedsleep = true", "pressable=false"})
        EXPECT_NE(next.find(expected), std::string::npos) << expected << " in\n" << next;
}

}  // namespace
