// Who opens the community link: the system's opener for a player at a
// terminal, only the log for piped input. A stand-in xdg-open on PATH records
// what it was asked to open.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class LinkOpening : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pfand-link-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "bin");
        const fs::path opener = dir_ / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" << (dir_ / "opened.txt").string() << "\"\n";
        fs::permissions(opener, fs::perms::owner_all);
        path_ = (dir_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string communityLink() {
        std::ifstream in(fs::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
        return nlohmann::json::parse(in).at("community_link").get<std::string>();
    }

    std::string opened() const {
        std::ifstream in(dir_ / "opened.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Reads from fd until want appears in what was read, the other side closes,
    // or 30 s pass; returns everything read.
    static std::string readUntil(int fd, const std::string& want) {
        std::string got;
        std::array<char, 4096> buffer{};
        while (want.empty() || got.find(want) == std::string::npos) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 30'000) <= 0) break;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) break;  // EIO once the terminal's last user has gone
            got.append(buffer.data(), static_cast<std::size_t>(n));
        }
        return got;
    }

    // The game at a terminal of its own (its controlling terminal), as a player starts it.
    struct AtATerminal {
        int terminal = -1;
        pid_t game = -1;
    };
    AtATerminal startAtATerminal() {
        AtATerminal at;
        at.terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(at.terminal, 0);
        EXPECT_EQ(::grantpt(at.terminal), 0);
        EXPECT_EQ(::unlockpt(at.terminal), 0);
        const std::string side = ::ptsname(at.terminal);
        const std::string data = (dir_ / "data").string();
        at.game = ::fork();
        EXPECT_GE(at.game, 0);
        if (at.game == 0) {
            ::setsid();
            const int player = ::open(side.c_str(), O_RDWR);
            if (player < 0) ::_exit(126);
            ::dup2(player, STDIN_FILENO);
            ::dup2(player, STDOUT_FILENO);
            ::dup2(player, STDERR_FILENO);
            if (player > STDERR_FILENO) ::close(player);  // only the three, as a shell leaves them
            ::setenv("PATH", path_.c_str(), 1);
            ::execl(PFAND_BINARY, PFAND_BINARY, "--headless", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return at;
    }
    static void type(const AtATerminal& at, const std::string& commands) {
        ASSERT_EQ(::write(at.terminal, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
    }
    static int finish(const AtATerminal& at) {
        int status = 0;
        ::waitpid(at.game, &status, 0);
        ::close(at.terminal);
        return status;
    }
    // The opener runs on its own: what it was asked, once it has written it.
    std::string openedOnceWritten() const {
        for (int i = 0; i < 3000 && opened().empty(); ++i) ::usleep(10'000);
        return opened();
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(LinkOpening, APlayerAtATerminalGetsTheSystemOpener) {
    const AtATerminal at = startAtATerminal();
    const std::string greeting = readUntil(at.terminal, "> ");
    type(at, "call Aktionxy.Discord\nquit\n");
    const std::string rest = readUntil(at.terminal, "");
    const int status = finish(at);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << greeting << rest;
    EXPECT_EQ(openedOnceWritten(), communityLink() + "\n") << greeting << rest;
}

// xdg-open may keep a browser in the foreground until it is closed: the game
// goes on at once, and the browser outlives it.
TEST_F(LinkOpening, TheGameGoesOnWhileTheOpenerKeepsTheBrowserOpen) {
    const fs::path opener = dir_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" << (dir_ / "opened.txt").string() << "\"\n"
                          << "echo $$ > \"" << (dir_ / "browser.pid").string() << "\"\nexec sleep 600\n";
    const AtATerminal at = startAtATerminal();
    const std::string greeting = readUntil(at.terminal, "> ");
    type(at, "call Aktionxy.Discord\nprint Stats.Geld\n");
    const std::string answer = readUntil(at.terminal, "Stats.Geld = ");
    EXPECT_NE(answer.find("Stats.Geld = "), std::string::npos) << greeting << answer;
    type(at, "quit\n");
    const std::string rest = readUntil(at.terminal, "");
    const int status = finish(at);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << greeting << answer << rest;
    EXPECT_EQ(openedOnceWritten(), communityLink() + "\n");
    // Still open after the game has gone: it was never the game's to wait for, nor to end.
    std::string browser;
    for (int i = 0; i < 3000 && browser.empty(); ++i, ::usleep(10'000)) std::ifstream(dir_ / "browser.pid") >> browser;
    ASSERT_FALSE(browser.empty());
    EXPECT_EQ(::kill(std::stoi(browser), 0), 0);
    ::kill(std::stoi(browser), SIGKILL);
}

TEST_F(LinkOpening, PipedInputOnlyLogsTheLink) {
    const std::string command = "printf 'frames 2\\ncall Aktionxy.Discord\\nlog\\n' | PATH='" + path_ + "' '" + PFAND_BINARY +
                                "' --headless --data-dir '" + (dir_ / "data").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_NE(output.find("info open link " + communityLink() + "\n"), std::string::npos) << output;
    EXPECT_EQ(opened(), "");
}

}  // namespace
