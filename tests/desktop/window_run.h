#pragma once
// Runs of the real program in a window under Xvfb, as every window test makes
// them: SDL's software renderer (no GPU needed), no sound card, each run in a
// fresh folder. Leak checks stay on: the sanitizer build carries the
// suppressions of the system libraries' own leaks, so a leak of ours fails.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace window_test {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder for one run, named after the test and this process.
inline fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("pfand-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The command that runs program (with its arguments, quoted as needed) in a
// virtual X server of the given screen, from dir, its output in dir/run.log.
inline std::string windowCommand(const fs::path& dir, const std::string& program, const std::string& screen) {
    // Two xvfb-run -a started at once may both take the first free display
    // number; each run here starts its search at a number of its own.
    static int runs = 0;
    const int firstServer = 100 + static_cast<int>(::getpid() % 2000) * 4 + runs++;
    return "cd '" + dir.string() + "' && SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy xvfb-run -a -n " +
           std::to_string(firstServer) + " -s '-screen 0 " + screen + "' " + program + " > run.log 2>&1";
}

struct WindowRun {
    fs::path dir;
    std::string log;
    int status = -1;  // as std::system gives it
    bool succeeded = false;
};

// Runs binary's window with a script from a fresh folder, to its end.
inline WindowRun runInWindow(const std::string& name, const std::string& script, const std::string& screen,
                             const std::string& binary = PFAND_BINARY) {
    WindowRun run;
    run.dir = freshFolder(name);
    run.status = std::system(
        windowCommand(run.dir, "'" + binary + "' --data-dir data --script '" + script + "'", screen).c_str());
    run.log = readText(run.dir / "run.log");
    run.succeeded = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 && run.log.find("error: ") == std::string::npos;
    return run;
}

// A window run in the background, for a test that acts on it while it runs.
// Only a hang reaches the bounds of its waits.
class BackgroundWindowRun {
public:
    BackgroundWindowRun(fs::path dir, const std::string& arguments) : dir_(std::move(dir)) {
        // The shell between xvfb-run and the game writes the game's process id, then becomes the game.
        const std::string program = "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' '" PFAND_BINARY "' " + arguments;
        const std::string command = windowCommand(dir_, program, "1280x1024x24");
        shell_ = ::fork();
        if (shell_ == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~BackgroundWindowRun() {
        if (!finished_ && shell_ > 0) {
            if (auto game = gamePid()) ::kill(*game, SIGKILL);
            ::waitpid(shell_, nullptr, 0);
        }
    }
    BackgroundWindowRun(const BackgroundWindowRun&) = delete;
    BackgroundWindowRun& operator=(const BackgroundWindowRun&) = delete;

    std::string log() const { return readText(dir_ / "run.log"); }

    // Waits until the game's output holds text; false when the run ended first or the bound was reached.
    bool waitForOutput(const std::string& text, std::chrono::seconds bound = std::chrono::seconds(180)) {
        for (auto end = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < end;) {
            if (log().find(text) != std::string::npos) return true;
            if (exited()) return log().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool terminate() {
        auto game = gamePid();
        return game && ::kill(*game, SIGTERM) == 0;
    }
    // The game's exit status (as waitpid gives it, through xvfb-run), or none within the bound.
    std::optional<int> waitForExit(std::chrono::seconds bound = std::chrono::seconds(120)) {
        for (auto end = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < end;) {
            if (exited()) return status_;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

private:
    std::optional<pid_t> gamePid() const {
        const std::string text = readText(dir_ / "pid");
        if (text.empty()) return std::nullopt;
        return static_cast<pid_t>(std::stol(text));
    }
    bool exited() {
        if (finished_) return true;
        if (::waitpid(shell_, &status_, WNOHANG) == shell_) finished_ = true;
        return finished_;
    }

    fs::path dir_;
    pid_t shell_ = -1;
    int status_ = -1;
    bool finished_ = false;
};

}  // namespace window_test
