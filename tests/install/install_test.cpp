// The installed game: `cmake --install` into a temporary prefix, then the
// installed program run from elsewhere, without --assets, finds its data beside
// itself, reaches the game and saves; its menu entry, store metadata and manual
// page are checked as a distribution would check them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, so a
// wrong path shows up later as names that are not found.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a command to its end; its exit status (or -1) and its output.
struct Ran {
    // The default stands for a program that never started; run() gives the same value for one
    // ended by a signal. Neither can pass for success, since the tests compare with 0.
    int status = -1;
    std::string output;
};
// Sends all input first and then closes it, so a program that reads commands until end of input
// can finish before the wait. The arguments go over as a list, one element per argument. A child
// that did not start gives status -1 and empty output.
Ran run(const std::vector<std::string>& args, const std::string& input = {}) {
    testing_support::ChildProcess child(args);
    if (!child.started()) return {};
    child.send(input);
    child.closeInput();
    // The raw value is a wait status, not an exit code: exit(3) has to be unpacked with
    // WEXITSTATUS to give 3, and that macro means something only when WIFEXITED holds.
    const int raw = child.wait();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, child.output};
}

// The program's full path on PATH, when it is installed.
std::optional<fs::path> findProgram(const std::string& program) {
    // An unset PATH gives a null pointer, which must not reach the string stream; it is read as an
    // empty list, so the search finds nothing.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    // Splits at colons and takes the first folder holding an executable of that name, as a shell
    // would. Empty entries are skipped: "/usr/bin::/bin" gives two folders to try.
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return fs::path(folder) / program;
    return std::nullopt;
}

// Installs into a fresh temporary root for each test, so no test sees the saves or files of
// another. The install, the saves and the working folder all lie below root_, and one removal
// clears them.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X in place, so the pattern must be a
        // writable string; the path takes its own copy before the pattern goes out of scope.
        std::string pattern = (fs::temp_directory_path() / "pfand-install-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        prefix_ = root_ / "prefix";
        // Only the component "game" is installed, which is what the test of the installed folders
        // relies on.
        const Ran installed =
            run({PFAND_CMAKE_COMMAND, "--install", PFAND_BUILD_DIR, "--prefix", prefix_.string(), "--component", "game"});
        // A fatal failure in SetUp keeps the test body from running, but TearDown still removes
        // the folder.
        ASSERT_EQ(installed.status, 0) << installed.output;
        // Nowhere near the source tree: the game must find its data beside itself.
        fs::create_directories(root_ / "elsewhere");
        // The working folder belongs to the process, and the programs started by run() inherit it.
        fs::current_path(root_ / "elsewhere");
    }
    void TearDown() override {
        // Leaves the folder before deleting it, since it is still the working folder. The
        // error_code overloads keep a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(root_, ec);
    }

    fs::path game() const { return prefix_ / "games" / "pfand"; }
    fs::path data() const { return prefix_ / "share" / "games" / "pfand"; }
    fs::path share() const { return prefix_ / "share"; }

    fs::path root_;
    fs::path prefix_;
};

TEST_F(Installed, TheGameFindsItsDataBesideItselfReachesTheGameAndSaves) {
    const Ran version = run({game().string(), "--version"});
    ASSERT_EQ(version.status, 0) << version.output;
    // The newline belongs to the search: it makes the printed path end exactly where data() ends,
    // so a longer path does not match.
    EXPECT_NE(version.output.find("game data: " + data().string() + "\n"), std::string::npos) << version.output;

    const fs::path saves = root_ / "saves";
    // The script goes in through standard input, one command a line; the language is chosen after
    // two frames, and the cash is printed before quitting.
    const Ran played = run({game().string(), "--headless", "--data-dir", saves.string()},
                           "frames 2\npress Canvas/Spracheauswählen/Sprache0\nprint Stats.Geld\nscreen\nquit\n");
    ASSERT_EQ(played.status, 0) << played.output;
    EXPECT_NE(played.output.find("Stats.Geld = 1"), std::string::npos) << played.output;
    // The word anywhere in the output fails the test, so an error line counts even when the exit
    // status is 0.
    EXPECT_EQ(played.output.find("error"), std::string::npos) << played.output;
    EXPECT_TRUE(fs::is_regular_file(saves / "Geld3.txt"));

    // The save tool of the installed program reads what it saved.
    const Ran checked = run({game().string(), "save", "--data-dir", saves.string(), "get", "Geld3.txt"});
    EXPECT_EQ(checked.status, 0) << checked.output;
    // Compared whole, so the tool may print nothing besides the value, the same 1 the runner
    // printed above.
    EXPECT_EQ(checked.output, "1\n");
}

TEST_F(Installed, NothingButTheGameAndItsDataIsInstalled) {
    // A set, because directory iteration has no fixed order. Only this top level is compared
    // exactly; the two loops below check that files are present.
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(prefix_)) top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"games", "share"}));
    for (const auto& file : {"settings.json", "theme.json", "scenes/game.json", "lang/languages.json",
                             "pictures/app_icon.svg"})
        EXPECT_TRUE(fs::is_regular_file(data() / file)) << file;
    for (const auto& file : {"icons/hicolor/scalable/apps/example.pfand.Pfand.svg",
                             "icons/hicolor/48x48/apps/example.pfand.Pfand.png",
                             "icons/hicolor/128x128/apps/example.pfand.Pfand.png",
                             "icons/hicolor/256x256/apps/example.pfand.Pfand.png", "man/man6/pfand.6.gz",
                             "doc/pfand/copyright", "doc/pfand/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(share() / file)) << file;
}

TEST_F(Installed, TheMenuEntryAndTheStoreMetadataPassTheirValidators) {
    const auto desktopValidator = findProgram("desktop-file-validate");
    const auto appstream = findProgram("appstreamcli");
    // Both validators are needed: with one of them missing the test is skipped, not failed.
    if (!desktopValidator || !appstream)
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed (scripts/bootstrap installs them)";
    const Ran desktop = run({desktopValidator->string(), (share() / "applications/example.pfand.Pfand.desktop").string()});
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    // Silence is required too, so a hint printed along with status 0 still fails.
    EXPECT_EQ(desktop.output, "");
    const Ran metainfo = run({appstream->string(), "validate", "--no-net", "--pedantic",
                              (share() / "metainfo/example.pfand.Pfand.metainfo.xml").string()});
    EXPECT_EQ(metainfo.status, 0) << metainfo.output;
    // The output is searched as well as the status, so a line tagged W: fails the test even if the
    // validator exits with 0.
    EXPECT_EQ(metainfo.output.find("W:"), std::string::npos) << metainfo.output;
    EXPECT_EQ(metainfo.output.find("E:"), std::string::npos) << metainfo.output;
}

// The command names a help text lists: the first word of each entry and each
// word after " | " (continuation lines are indented further and skipped).
std::set<std::string> commandNames(const std::string& help) {
    std::set<std::string> names;
    // Exactly two blanks, then a lower-case letter: a line indented by three or more fails at the
    // third blank, which is how continuation lines drop out.
    static const std::regex entry(R"(^  ([a-z][a-z-]*)(.*)$)");
    static const std::regex alternative(R"(\| ([a-z][a-z-]*))");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, entry)) continue;
        names.insert(match[1]);
        // Copied into a named string because the regex iterator keeps pointing into the text it
        // searches, so that text has to outlive the loop. From "  one X | two Y" the entry gives
        // "one" and this rest gives "two".
        const std::string rest = match[2];
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), alternative); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1]);
    }
    return names;
}

TEST_F(Installed, TheManualPageDescribesEveryCommandOfTheRunnerAndTheSaveTool) {
    // The manual's source text is searched, not the compressed page in the prefix.
    const std::string manual = readAll(PFAND_MANUAL_SOURCE);
    const Ran runnerHelp = run({game().string(), "--headless", "--data-dir", (root_ / "saves").string()}, "help\n");
    const Ran toolHelp = run({game().string(), "save", "help"});
    const auto runner = commandNames(runnerHelp.output);
    const auto tool = commandNames(toolHelp.output);
    // Guards the loop below: if the help came out empty or in another layout, there would be no
    // names to check and the test would pass without testing anything.
    ASSERT_TRUE(runner.count("press") && runner.count("quit")) << runnerHelp.output;
    ASSERT_TRUE(tool.count("check") && tool.count("encode")) << toolHelp.output;
    // A name counts as described only between asterisks. The closing one matters: "*press*" is not
    // found in "*pressed*".
    for (const auto& names : {runner, tool})
        for (const auto& name : names)
            EXPECT_NE(manual.find("*" + name + "*"), std::string::npos)
                << name << " is not described in packaging/pfand.6.scd";
}

#ifdef PFAND_SERVICES_BINARY
// The server's manual page names every option its --help lists.
TEST(ServerManualPage, DescribesEveryOptionOfTheServer) {
    const std::string manual = readAll(PFAND_SERVICES_MANUAL_SOURCE);
    const Ran help = run({PFAND_SERVICES_BINARY, "--help"});
    // The option must follow a blank or the start of the text, so two dashes inside a word do not
    // count. Group 2 leaves that blank out, and the match ends at the first other character:
    // "--name=X" gives "--name".
    static const std::regex option(R"((^|\s)(--[a-z][a-z-]*))");
    int found = 0;
    for (auto it = std::sregex_iterator(help.output.begin(), help.output.end(), option); it != std::sregex_iterator(); ++it) {
        ++found;
        const std::string name = (*it)[2];
        EXPECT_NE(manual.find("*" + name + "*"), std::string::npos) << name << " is not described in packaging/pfand-services.8.scd";
    }
    // Keeps the loop from passing on an empty help text. Repeated mentions of an option are
    // counted again.
    EXPECT_GT(found, 10) << help.output;
}
#endif

}  // namespace
