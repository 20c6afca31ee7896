// Who opens the community link: the system's opener for a player at a
// terminal, only the log for piped input. A stand-in xdg-open on PATH records
// what it was asked to open.
#include <fcntl.h>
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

    fs::path dir_;
    std::string path_;
};

TEST_F(LinkOpening, APlayerAtATerminalGetsTheSystemOpener) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string side = ::ptsname(terminal);
    const std::string data = (dir_ / "data").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        const int player = ::open(side.c_str(), O_RDWR);
        if (player < 0) ::_exit(126);
        ::dup2(player, STDIN_FILENO);
        ::dup2(player, STDOUT_FILENO);
        ::dup2(player, STDERR_FILENO);
        ::setenv("PATH", path_.c_str(), 1);
        ::execl(PFAND_BINARY, PFAND_BINARY, "--headless", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string greeting = readUntil(terminal, "> ");
    const std::string commands = "call Aktionxy.Discord\nquit\n";
    ASSERT_EQ(::write(terminal, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
    const std::string rest = readUntil(terminal, "");
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << greeting << rest;
    EXPECT_EQ(opened(), communityLink() + "\n") << greeting << rest;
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
