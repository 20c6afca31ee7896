/*
 * Starts the game binary as a headless child with its input and output on pipes, and talks to it
 * in turns. A step writes commands followed by an echo of a fresh numbered mark, then reads until
 * that mark comes back, so what lies before it belongs to that step. Text past a mark waits in
 * pending_ for the next read, while all_ keeps every byte read, marks included. Ending means
 * closing the input, draining the output and reaping the child; the destructor kills a child that
 * outlasts this.
 */
#include "online/runner_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace online_test {

namespace {
constexpr auto kBound = std::chrono::seconds(120);
}

RunnerProcess::RunnerProcess(const std::filesystem::path& assets, const std::filesystem::path& dataDir) {
    int in[2], out[2];
    // Close-on-exec: a server the test starts later must not hold the runner's input open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(in[1]);
        ::close(out[0]);
        std::vector<std::string> args{PFAND_BINARY, "--headless", "--assets", assets.string(), "--data-dir", dataDir.string()};
        // Holds pointers into args, so args must not change or go away before execv, which also
        // needs the closing null.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

RunnerProcess::~RunnerProcess() {
    if (pid_ > 0 && finish() == -1) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
}

std::string RunnerProcess::readUntil(const std::string& mark) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    std::array<char, 4096> buffer{};
    for (;;) {
        if (const auto at = pending_.find(mark); at != std::string::npos) {
            std::string got = pending_.substr(0, at);
            pending_.erase(0, at + mark.size());
            return got;
        }
        if (std::chrono::steady_clock::now() > until) return std::exchange(pending_, {}) + "[no answer within the bound]";
        pollfd p{output_, POLLIN, 0};
        // Waits 100 ms at most, so that the bound is checked even while the runner prints nothing.
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t got = ::read(output_, buffer.data(), buffer.size());
        if (got <= 0) return std::exchange(pending_, {}) + "[the runner ended]";
        pending_.append(buffer.data(), static_cast<std::size_t>(got));
        all_.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::string RunnerProcess::step(const std::string& lines) {
    const std::string mark = "@@step " + std::to_string(++marks_) + "@@";
    // The echo needs a line of its own: "a" gets a newline before it, "a\n" and an empty text do
    // not.
    const std::string text = lines + (lines.empty() || lines.back() == '\n' ? "" : "\n") + "echo " + mark + "\n";
    if (input_ < 0 || ::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "[no runner]";
    return readUntil(mark + "\n");
}

int RunnerProcess::finish() {
    if (pid_ <= 0) return -1;
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    // Drained before the wait, since a child blocked on a full pipe could not exit.
    readUntil("\x01never\x01");  // to the end of its output
    const auto until = std::chrono::steady_clock::now() + kBound;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child is reaped and its pid may be reused, so the destructor must not signal it.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace online_test
