#pragma once
// The game's text runner as a child process fed line by line: each step's
// output is read up to a mark the runner echoes after it, so that a test can
// act between two steps (stop the server, let another device play). Every wait
// has a bound only a hang reaches.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace online_test {

class RunnerProcess {
public:
    RunnerProcess(const std::filesystem::path& assets, const std::filesystem::path& dataDir);
    ~RunnerProcess();
    RunnerProcess(const RunnerProcess&) = delete;
    RunnerProcess& operator=(const RunnerProcess&) = delete;

    // Runs the lines (one command each) and returns what they printed.
    std::string step(const std::string& lines);
    // Ends the input: the game saves and ends. Its exit status (-1 when it did not end).
    int finish();
    // Everything printed so far.
    const std::string& output() const { return all_; }

private:
    std::string readUntil(const std::string& mark);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int marks_ = 0;
    std::string pending_;
    std::string all_;
};

}  // namespace online_test
