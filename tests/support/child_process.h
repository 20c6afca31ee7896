#pragma once
// The real game binary as a child process with its standard input and output
// on pipes, for tests that type commands, read answers and send signals.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);
            ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
            std::vector<char*> argv;
            for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~ChildProcess() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (output_ >= 0) ::close(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void send(const std::string& text) {
        for (std::size_t done = 0; done < text.size();) {
            const auto n = ::write(input_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    // Only a hang takes this long: a start under the sanitizers on a busy
    // 2-core machine takes seconds. Every wait for the child is bounded by it.
    static constexpr std::chrono::milliseconds kHangLimit = std::chrono::minutes(5);

    // Reads until the output holds text (true) or the time is up or the output ends.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = kHangLimit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (output.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }

    // Waits for the exit, reading what is left; the raw status of waitpid. A
    // child still running after the limit is killed, and hung() says so.
    int wait(std::chrono::milliseconds limit = kHangLimit) {
        if (waited_) return status_;
        const auto until = std::chrono::steady_clock::now() + limit;
        auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        };
        while (left() > 0 && readSome(static_cast<int>(left()))) {
        }
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (left() <= 0) {
                hung_ = true;
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::poll(nullptr, 0, 10);
        }
        waited_ = true;
        status_ = status;
        return status;
    }
    bool hung() const { return hung_; }

    // Stops the child (SIGSTOP) and returns once it is stopped: what it has done
    // so far is all it does until resume(). False when it had ended instead.
    bool stop() {
        if (waited_) return false;
        ::kill(pid_, SIGSTOP);
        int status = 0;
        while (::waitpid(pid_, &status, WUNTRACED) < 0) {
            if (errno != EINTR) return false;
        }
        if (WIFSTOPPED(status)) return true;
        waited_ = true;
        status_ = status;
        return false;
    }
    void resume() { signal(SIGCONT); }

    // Nothing once the child has been waited for: its number may be another's by then.
    void signal(int number) {
        if (!waited_) ::kill(pid_, number);
    }

    std::string output;

private:
    bool readSome(int timeoutMs) {
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const auto n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool waited_ = false;
    bool hung_ = false;
    int status_ = 0;
};

}  // namespace testing_support
