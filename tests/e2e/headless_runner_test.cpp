// The real binary, driven by scripts: the runner's commands and a short game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace {

struct RunResult {
    std::string output;
    int status;
};

class HeadlessRunner : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("pfand-e2e-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    RunResult runScript(const std::string& script) {
        std::ofstream(dir_ / "script.txt") << script;
        const std::string command = std::string("'") + PFAND_BINARY + "' --headless --data-dir '" + (dir_ / "data").string() +
                                    "' --script '" + (dir_ / "script.txt").string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        RunResult run{"", -1};
        std::array<char, 4096> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
        const int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return run;
    }

    std::filesystem::path dir_;
};

TEST_F(HeadlessRunner, BuysFoodAndStarves) {
    const RunResult run = runScript(R"(# a short life
print Stats.Geld
set Stats.Geld 25
print Stats.Geld
frames 1
print Canvas/HUD/Geldanzeige
call Essenshop.Dreigange
frames 1
print Stats.Geld
print Stats.MomentanesHunger
set Stats.MomentanesHunger -500
frames 1
frames 1
print Canvas/Tod
print Stats.Geld
print Stats.MomentanesLeben
)");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "Stats.Geld = 1\n"
              "Stats.Geld = 25\n"
              "Canvas/HUD/Geldanzeige = shown=true active=true text=\"25€\"\n"
              "Stats.Geld = 5\n"
              "Stats.MomentanesHunger = 100\n"
              "Canvas/Tod = shown=true active=true\n"
              "Stats.Geld = 1\n"
              "Stats.MomentanesLeben = 100\n");
}

TEST_F(HeadlessRunner, FailedCommandsPrintErrorsAndSetTheExitStatus) {
    const RunResult run = runScript(R"(print Stats.Nope
press Canvas/Essen/Apfel
call Nope.x
set Stats.Geld zwölf
frames x
print Stats.Geld
set Essenshop.Unlimitedhunger true
print Essenshop.Unlimitedhunger
set Canvas/Essen/Apfel shown=true active=false pressable=false
print Canvas/Essen/Apfel
set Canvas/Essen/Apfel colour=red
)");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "error: nothing called \"Stats.Nope\"\n"
              "error: button \"Canvas/Essen/Apfel\" is not shown\n"
              "error: unknown component class \"Nope\"\n"
              "error: Stats.Geld: expected a 64-bit whole number\n"
              "error: frames takes a whole number\n"
              "Stats.Geld = 1\n"
              "Essenshop.Unlimitedhunger = true\n"
              "Canvas/Essen/Apfel = shown=true active=false pressable=false caption=\"Apfel – 1€\\n+5 Sättigung, −1 Energie\"\n"
              "error: Canvas/Essen/Apfel: a button has no state \"colour\"\n");
}

TEST_F(HeadlessRunner, PressesButtonsByPathOrByTheirCall) {
    const RunResult run = runScript(R"(frames 1
press Essenshop.Apfel
press Canvas/Spracheauswählen/Sprache0
set Stats.Geld 10
press Canvas/Main/Menu/ZumEssen
press Essenshop.Apfel
print Stats.Geld
print Essenshop.NudelnKnopf
press Essenshop.Nudeln
log
)");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "error: no shown, pressable button calls Essenshop.Apfel\n"
              "Stats.Geld = 9\n"
              "Essenshop.NudelnKnopf = shown=true active=true pressable=false\n"
              "error: no shown, pressable button calls Essenshop.Nudeln\n"
              "info Gibt es nicht!\n");
}

}  // namespace
