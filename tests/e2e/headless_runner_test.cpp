// The real binary, driven by scripts: the runner's commands and a short game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

struct RunResult {
    std::string output;
    // The exit code, or -1 when the program did not exit normally.
    int status;
};

class HeadlessRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests apart when several processes run them at
        // once. The folder lasts for the whole test, so a second run in it finds the data of the
        // first.
        dir_ = std::filesystem::temp_directory_path() /
               ("pfand-e2e-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Overwrites the script of an earlier call. The temporary stream is closed before the program
    // starts, so it reads the full text.
    RunResult runScript(const std::string& script) {
        std::ofstream(dir_ / "script.txt") << script;
        return runWith("--script '" + (dir_ / "script.txt").string() + "'");
    }

    // The binary with its data folder and the given arguments (quoted by the caller).
    RunResult runWith(const std::string& arguments) {
        // Errors go into the same stream as the prints, so a test can compare both in their order.
        // Input comes from /dev/null, which keeps the program from waiting at a terminal. The
        // shell parses the arguments, which lets a caller add shell syntax of its own.
        const std::string command = std::string("'") + PFAND_BINARY + "' --headless --data-dir '" + (dir_ / "data").string() +
                                    "' " + arguments + " 2>&1 </dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        RunResult run{"", -1};
        std::array<char, 4096> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
        // pclose waits for the shell and returns a raw wait status; the exit code has to be taken
        // out of it, and is meaningful only after a normal exit.
        const int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return run;
    }

    std::filesystem::path dir_;
};

TEST_F(HeadlessRunner, BuysFoodAndStarves) {
    // The balance starts at 1 and is set to 25; the three-course menu costs 20 and leaves 5.
    // Hunger at -500 then brings up the death screen, after which the balance is back at 1 and
    // life reads 100.
    const RunResult run = runScript(R"(# a short life
print Stats.Geld
# sign-in, then the game scene's first frame
frames 2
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
    // Comparing the whole output also catches a line too many, such as an unexpected error.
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

// Each notice once, in the language in force when it is printed.
TEST_F(HeadlessRunner, PrintsTheToastsPostedSinceTheLastPrint) {
    // With 3 in hand the menu at 20 is refused with 17 missing. That leaves the balance at 3, so
    // the later refusal names 96 missing for a price of 99. The second print in a row gives none
    // because the first one used the notices up.
    const RunResult run = runScript(R"(frames 2
print Toasts
press Canvas/Spracheauswählen/Sprache1
set Stats.Geld 3
call Essenshop.Dreigange
set levelmanager.XP 100
frames 1
print Toasts
print Toasts
call Localization.loadLanguage 0
call Essenshop.Neungang
print Toasts
)");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "Toasts = none\n"
              "Toasts = 2\n  refused: You need 17\u00a0€ more\n  success: Level 2 reached\n"
              "Toasts = none\n"
              "Toasts = 1\n  refused: Dir fehlen noch 96\u00a0€\n");
}

// What the window draws dimmed or marked, the runner says.
TEST_F(HeadlessRunner, PrintsARowItsBalanceCannotPayAndTheMarkedLanguage) {
    // The two balances sit on either side of the price: 3 is 17 short of 20, while exactly 20 is
    // enough and the short field disappears. The row stays pressable in both cases, and
    // active=false merely reflects that the food screen is not open.
    const RunResult run = runScript(R"(frames 2
press Canvas/Spracheauswählen/Sprache1
set Stats.Geld 3
print Canvas/Essen/Dreigange
set Stats.Geld 20
print Canvas/Essen/Dreigange
print Canvas/Einstellungen/Sprache/Sprache1
)");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "Canvas/Essen/Dreigange = shown=true active=false pressable=true caption=\"Three-course menu\" short=17\n"
              "Canvas/Essen/Dreigange = shown=true active=false pressable=true caption=\"Three-course menu\"\n"
              "Canvas/Einstellungen/Sprache/Sprache1 = shown=true active=false pressable=true caption=\"English\" marked=true\n");
}

TEST_F(HeadlessRunner, SetsALabelToAValueWrittenInTheLanguageInForce) {
    // The date value is noon UTC on 24 December 2026, so nearly all local time zones give the same
    // day. The last three commands are meant to fail: a word instead of a number, a nested array
    // as an argument, and a label's state on a button.
    const RunResult run = runScript(R"(frames 2
press Canvas/Spracheauswählen/Sprache1
set Canvas/Cloudstand/Cloud/Bargeld money=1234567
set Canvas/Cloudstand/Cloud/Level number=14000
set Canvas/Cloudstand/Cloud/Datum date=1798113600
print Canvas/Cloudstand/Cloud/Bargeld
print Canvas/Cloudstand/Cloud/Level
print Canvas/Cloudstand/Cloud/Datum
set Canvas/Rangliste/Aelter localized=["leaderboard.players",3]
print Canvas/Rangliste/Aelter
set Canvas/Cloudstand/Cloud/Level money=viel
set Canvas/Rangliste/Aelter localized=["leaderboard.players",[3]]
set Canvas/Essen/Apfel money=1
)");
    // One failed command is enough for status 1, though the script still runs to its end.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "Canvas/Cloudstand/Cloud/Bargeld = shown=true active=false text=\"1,234,567\u00a0€\"\n"  // the money pattern holds a no-break space
              "Canvas/Cloudstand/Cloud/Level = shown=true active=false text=\"14,000\"\n"
              "Canvas/Cloudstand/Cloud/Datum = shown=true active=false text=\"24 Dec 2026\"\n"
              "Canvas/Rangliste/Aelter = shown=false active=false text=\"3 players\"\n"
              "error: Canvas/Cloudstand/Cloud/Level: money takes a whole number\n"
              "error: Canvas/Rangliste/Aelter: localized takes a JSON array: a text key, then its arguments\n"
              "error: Canvas/Essen/Apfel: a button has no state \"money\"\n");
}

TEST_F(HeadlessRunner, FailedCommandsPrintErrorsAndSetTheExitStatus) {
    // Good and bad commands are mixed to show that the script goes on after a failure. The balance
    // printed after the refused "zwölf" is still 1, so a rejected value leaves the old one in
    // place. Setting a button's state works while its screen is hidden; pressing it does not.
    const RunResult run = runScript(R"(frames 2
print Stats.Nope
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
              "error: button \"Canvas/Essen/Apfel\" is hidden\n"
              "error: unknown component class \"Nope\"\n"
              "error: Stats.Geld: expected a 64-bit whole number\n"
              "error: frames takes a whole number\n"
              "Stats.Geld = 1\n"
              "Essenshop.Unlimitedhunger = true\n"
              "Canvas/Essen/Apfel = shown=true active=false pressable=false caption=\"Apfel\"\n"
              "error: Canvas/Essen/Apfel: a button has no state \"colour\"\n");
}

TEST_F(HeadlessRunner, PressesButtonsByPathOrByTheirCall) {
    // The same call is pressed twice: refused while the food screen is closed, accepted once it is
    // open, where the apple takes the balance from 10 to 9. The second log adds nothing to the
    // output because it prints just what was logged since the first.
    const RunResult run = runScript(R"(frames 2
log
press Canvas/Spracheauswählen/Sprache0
press Essenshop.Apfel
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
              "info game services: client activated\n"
              "info game services: local player signed in\n"
              "info Logged in successfully!\n"
              "info Gibt es nicht!\n"
              "error: no button taking input calls Essenshop.Apfel (button \"Canvas/Essen/Apfel\" is hidden)\n"
              "Stats.Geld = 9\n"
              "Essenshop.NudelnKnopf = shown=true active=true pressable=false caption=\"Nudeln\"\n"
              "error: no button taking input calls Essenshop.Nudeln (button \"Canvas/Essen/Nudeln\" is not pressable)\n");
}

TEST_F(HeadlessRunner, ObjectsOnAHiddenScreenTakeNoInput) {
    // Printing works on hidden objects, so the script can show that the refused slide left the
    // value at 0. The nan is turned down as a number, with a message that differs from the one for
    // a hidden object.
    const RunResult run = runScript(R"(frames 2
slide Canvas/Bankscreen/Einzahlenslider 1
print Canvas/Bankscreen/Einzahlenslider
slide Canvas/HUD/Energiebalken nan
type Canvas/Codes/Codefeld hallo
print Canvas/Codes/Codefeld
)");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("error: slider \"Canvas/Bankscreen/Einzahlenslider\" is hidden\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("error: input \"Canvas/Codes/Codefeld\" is hidden\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Canvas/Bankscreen/Einzahlenslider = shown=true active=false value=0"), std::string::npos) << run.output;
    // The refused text must appear nowhere, neither as the field's content nor echoed in an error.
    EXPECT_EQ(run.output.find("hallo"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("error: slide: expected a number, not nan\n"), std::string::npos) << run.output;
}

TEST_F(HeadlessRunner, RefusesTimesItCannotPass) {
    // 1e10 s used to pass no time and succeed; 9223372036.8 s overflowed the clock.
    const RunResult run = runScript(R"(wait 1e10
wait 9223372036.8
wait 1000000.5
wait inf
wait nan
wait -1
frames 18446744073709551615
frames 60000001
wait 2
print Stats.Geld
)");
    // 1000000.5 seconds and 60000001 frames lie just past their limits, and 18446744073709551615
    // is the largest unsigned 64-bit number. Infinity, nan and negative values get the other
    // message, since they are no length of time at all. The accepted wait of 2 prints nothing, and
    // the last line shows that the script went on.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "error: wait takes at most 1000000 seconds at a time\n"
              "error: wait takes at most 1000000 seconds at a time\n"
              "error: wait takes at most 1000000 seconds at a time\n"
              "error: wait takes a number of seconds\n"
              "error: wait takes a number of seconds\n"
              "error: wait takes a number of seconds\n"
              "error: frames takes at most 60000000 frames at a time\n"
              "error: frames takes at most 60000000 frames at a time\n"
              "Stats.Geld = 1\n");
}

TEST_F(HeadlessRunner, SaysWhenTheScriptCannotBeRead) {
    std::filesystem::create_directories(dir_ / "folder");
    // A folder exists and may even open as a file, failing only when read; the missing file fails
    // on opening. Both must end in the same message.
    for (const auto& script : {dir_ / "folder", dir_ / "missing.txt"}) {
        const RunResult run = runWith("--script '" + script.string() + "'");
        EXPECT_EQ(run.status, 1) << script;
        EXPECT_NE(run.output.find("pfand: cannot read script " + script.string()), std::string::npos) << run.output;
    }
}

TEST_F(HeadlessRunner, AScriptFromAPipeOrLongerThanASaveFileRuns) {
    // A long generated script: far more than a save file may hold.
    std::string script = "frames 2\n";
    while (script.size() <= (std::size_t{1} << 20) + 1) script += "# the same line again and again\n";
    // The one command with output stands at the very end, after more than 1048577 bytes of
    // comments, so a script cut short would print nothing.
    script += "print Stats.Geld\n";
    const RunResult longScript = runScript(script);
    EXPECT_EQ(longScript.status, 0) << longScript.output;
    EXPECT_EQ(longScript.output, "Stats.Geld = 1\n");

    // Without the pipe the shell's echo below would create an ordinary file and the run would
    // prove nothing about pipes, hence the ASSERT.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    // Opening a pipe for writing blocks until a reader opens it, so the program goes to the
    // background first and echo feeds it. The wait at the end makes the program's exit status that
    // of the whole command.
    const RunResult piped = runWith("--script '" + (dir_ / "pipe").string() + "' & echo 'print Stats.Geld' > '" +
                                    (dir_ / "pipe").string() + "'; wait $!");
    EXPECT_EQ(piped.status, 0) << piped.output;
    EXPECT_EQ(piped.output, "Stats.Geld = 1\n");
}

TEST_F(HeadlessRunner, AGameSceneThatCannotLoadAfterSignInFailsTheRun) {
    const auto assets = dir_ / "assets";
    // The scene is broken in a copy, so the shared test assets stay intact for the other tests.
    std::filesystem::copy(PFAND_TEST_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
    // 1e309 exceeds the largest double, about 1.8e308, so the parser rejects the file. Only the
    // game scene is replaced; sign-in still works and the failure comes when the game is due to
    // start.
    std::ofstream(assets / "scenes" / "game.json") << R"({"objects": [{"name": "Canvas", "layout": [0, 0, 540, 1e309]}]})";
    // The extra frame after the failing ones gives a repeated report the chance to show up.
    std::ofstream(dir_ / "script.txt") << "frames 2\nframes 1\n";
    const RunResult run = runWith("--assets '" + assets.string() + "' --script '" + (dir_ / "script.txt").string() + "'");
    EXPECT_EQ(run.status, 1);
    // Reported once, in the frames it happened in.
    EXPECT_EQ(run.output.rfind("error: the scene could not be loaded:\n  game.json: not valid JSON", 0), 0u) << run.output;
    // The search starts at position 1 to step over the error the output begins with; a hit would
    // be a second one.
    EXPECT_EQ(run.output.find("error:", 1), std::string::npos) << run.output;
}

TEST_F(HeadlessRunner, OnlyTheTopmostModalObjectTakesInput) {
    // A game of its own: one screen and a dialog over it.
    const auto assets = dir_ / "assets";
    // Settings, a language list and one scene are all this game gets. With no sign-in scene among
    // them, the script can press a button without running a frame first.
    std::filesystem::create_directories(assets / "scenes");
    std::filesystem::create_directories(assets / "lang" / "de");
    std::ofstream(assets / "settings.json") << "{}";
    std::ofstream(assets / "lang" / "languages.json") << R"([{"code": "de"}])";
    // Knopf opens the modal dialog and Ok closes it; the slider and the input are there to be
    // covered by it.
    std::ofstream(assets / "scenes" / "game.json") << R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Screen", "children": [
            {"name": "Knopf", "kind": "button", "onPress": [{"show": "Canvas/Dialog"}]},
            {"name": "Regler", "kind": "slider"},
            {"name": "Feld", "kind": "input"}]},
        {"name": "Dialog", "modal": true, "shown": false, "style": "dialog", "children": [
            {"name": "Ok", "kind": "button", "onPress": [{"hide": "Canvas/Dialog"}]}]}]}]})";
    // The first press succeeds silently and opens the dialog, so the next three commands are
    // refused. After Ok the same slide to 0.5 goes through.
    std::ofstream(dir_ / "script.txt") << R"(press Canvas/Screen/Knopf
press Canvas/Screen/Knopf
slide Canvas/Screen/Regler 0.5
type Canvas/Screen/Feld hallo
press Canvas/Dialog/Ok
slide Canvas/Screen/Regler 0.5
print Canvas/Screen/Regler
)";
    // The three refusals behind the dialog are what makes the status 1.
    const RunResult run = runWith("--assets '" + assets.string() + "' --script '" + (dir_ / "script.txt").string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "error: button \"Canvas/Screen/Knopf\" is behind Canvas/Dialog\n"
              "error: slider \"Canvas/Screen/Regler\" is behind Canvas/Dialog\n"
              "error: input \"Canvas/Screen/Feld\" is behind Canvas/Dialog\n"
              "Canvas/Screen/Regler = shown=true active=true value=0.5 max=1\n");
}

TEST_F(HeadlessRunner, WatchesAnEventAdvertOnTheHouseCardAndPrintsTheServices) {
    // The first frame signs in; the game scene starts with the second.
    const RunResult run = runScript(R"(frames 2
log
set FirstSteps.Anleitunggesehen true
press Canvas/Spracheauswählen/Sprache0
print Adverts
wait 2
print Adverts
press Canvas/Main/Menu/ZumEvent
press Canvas/Event/Angebot1/ErsterColllectAD
print Adverts
print MusicScript.Audioplayer
print Canvas/Werbung/Countdown
press Canvas/Werbung/Ueberspringen
frames 1
print Canvas/Werbung
print MusicScript.Audioplayer
wait 2
press Canvas/Event/Angebot1/ErsterColllectAD
wait 30
frames 1
print Canvas/Werbung
print Stats.Geld
print Canvas/Event/Angebot1/ErsterColllectAD
log
)");
    EXPECT_EQ(run.status, 0) << run.output;
    // The first viewing is skipped and pays nothing; the second runs its full 30 seconds and pays
    // 5000, which gives 5001 and a single reward line in the log. An advert leaves the ready list
    // when it is shown and loads anew, hence the wait of 2 before the second press. The volume is
    // 0 throughout, so the muted field alone tells whether the music was given back.
    EXPECT_EQ(run.output,
              "info game services: client activated\n"
              "info game services: local player signed in\n"
              "info Logged in successfully!\n"
              "info Gibt es nicht!\n"
              "Adverts = initialised=true test=false ready=none loading=EventSkip1,EventSkip2,EventSkip3,rewardedVideo showing=none\n"
              "Adverts = initialised=true test=false ready=EventSkip1,EventSkip2,EventSkip3,rewardedVideo showing=none\n"
              "Adverts = initialised=true test=false ready=EventSkip2,EventSkip3,rewardedVideo loading=EventSkip1 showing=EventSkip1 (30 s left)\n"
              "MusicScript.Audioplayer = playing=true volume=0 muted=true\n"
              "Canvas/Werbung/Countdown = shown=true active=true text=\"30 s\"\n"
              "Canvas/Werbung = shown=false active=false\n"
              "MusicScript.Audioplayer = playing=true volume=0 muted=false\n"
              "Canvas/Werbung = shown=false active=false\n"
              "Stats.Geld = 5001\n"
              "Canvas/Event/Angebot1/ErsterColllectAD = shown=false active=false pressable=true caption=\"Werbung ansehen\"\n"
              "info Reward the player\n");
}

TEST_F(HeadlessRunner, AnAdvertEndedByASceneChangeGivesTheMusicBack) {
    // Scene 0 is loaded while the advert is still showing, and two frames lead through sign-in
    // back into the game. The music must be unmuted by then, and the balance of 1 shows that an
    // advert cut off this way pays no reward.
    const RunResult run = runScript(R"(frames 2
set FirstSteps.Anleitunggesehen true
press Canvas/Spracheauswählen/Sprache0
wait 2
press Canvas/Main/Menu/ZumEvent
press Canvas/Event/Angebot1/ErsterColllectAD
print MusicScript.Audioplayer
scene 0
frames 2
print MusicScript.Audioplayer
print Stats.Geld
)");
    EXPECT_EQ(run.status, 0) << run.output;
    const auto muted = run.output.find("MusicScript.Audioplayer = playing=true volume=0 muted=true\n");
    const auto back = run.output.find("MusicScript.Audioplayer = playing=true volume=0 muted=false\n");
    EXPECT_NE(muted, std::string::npos) << run.output;
    EXPECT_NE(back, std::string::npos) << run.output;
    // Both lines being present is not enough: the muted one has to come first, or the advert never
    // held the music.
    EXPECT_LT(muted, back) << run.output;
    EXPECT_NE(run.output.find("Stats.Geld = 1\n"), std::string::npos) << run.output;
}

// Sign-in through the real program: the device's provider signs in at once; a
// damaged database fails it, is kept aside, and the player still gets in.
TEST_F(HeadlessRunner, SignsInAtOnceAndStartsTheGameInTheNextFrame) {
    // The log is read between the two frames, which pins the sign-in lines to the first one; the
    // HUD appears with the second.
    const RunResult run = runScript(R"(print Canvas/Status
frames 1
log
frames 1
print Canvas/HUD
)");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "Canvas/Status = shown=true active=true text=\"\"\n"
              "info game services: client activated\n"
              "info game services: local player signed in\n"
              "info Logged in successfully!\n"
              "Canvas/HUD = shown=true active=true\n");
    // Signing in creates the provider's database inside the run's own data folder.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "game-services" / "local.sqlite"));
}

TEST_F(HeadlessRunner, ADamagedDatabaseFailsSignInIsKeptAsideAndRetryOrOfflineGetsIn) {
    for (const std::string way : {"Nochmal", "Offline"}) {
        SCOPED_TRACE(way);
        // The first pass leaves a set-aside copy and possibly a new database behind. Starting over
        // gives the second way a damaged file of its own and keeps the count below at one.
        std::filesystem::remove_all(dir_ / "data");
        std::filesystem::create_directories(dir_ / "data" / "game-services");
        // Plain text lacks the header of an SQLite file, so it cannot be used as a database.
        std::ofstream(dir_ / "data" / "game-services" / "local.sqlite") << "not a database";
        const RunResult run = runScript("frames 3\nprint Canvas/Status\nprint Canvas/Weiter\npress Canvas/Weiter/" + way +
                                        "\nframes 1\nprint Canvas/HUD\nlog\n");
        // A failed sign-in is an event in the game's log and not a failed command, so the status
        // stays 0.
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Canvas/Status = shown=true active=true text=\"Could not login. Turn on Internet?\"\n"
                                  "Canvas/Weiter = shown=true active=true\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("Canvas/HUD = shown=true active=true\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("error Unable to sign in\n"), std::string::npos) << run.output;
        // Retrying signs in because the damaged file is out of the way by then; the other button
        // enters the game without signing in.
        EXPECT_NE(run.output.find(way == "Nochmal" ? "info Logged in successfully!\n" : "info Playing offline\n"),
                  std::string::npos)
            << run.output;
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "data" / "game-services"))
            if (entry.path().filename().string().starts_with("local.sqlite.damaged-")) ++aside;
        // No copy would mean the player's old file is gone, and more than one that a file was put
        // aside again on the way in.
        EXPECT_EQ(aside, 1);
    }
}

}  // namespace
