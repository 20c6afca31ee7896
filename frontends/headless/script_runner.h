#pragma once
// The headless runner's command interpreter: one command a line, as a script
// or typed. Commands that fail print "error: ..." and the run goes on.
#include <csignal>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/session.h"
#include "runner_log.h"

namespace headless {

class ScriptRunner {
public:
    // How much time one frames or wait command may pass: about 11 days.
    static constexpr std::uint64_t kMaxWaitSeconds = 1'000'000;
    static constexpr std::uint64_t kMaxFrames = kMaxWaitSeconds * 60;

    ScriptRunner(game::Session& session, std::ostream& out);
    ~ScriptRunner();

    // Runs one line; false when the command failed.
    bool execute(std::string_view line);
    // Runs every line of in until quit or the end; returns the exit status.
    // With a prompt, each line is asked for with it (a player at a terminal).
    int run(std::istream& in, std::string_view prompt = {});
    // The same over any source of lines; nothing from nextLine ends the run.
    int run(const std::function<std::optional<std::string>()>& nextLine, std::string_view prompt = {});
    bool quitRequested() const { return quit_; }
    // A command a front end adds (the window's "shot"); it returns the problem, or nothing.
    using ExtraCommand = std::function<std::optional<std::string>(std::string_view rest)>;
    void addCommand(std::string name, std::string helpLine, ExtraCommand run);
    // The game window draws through these: after each frame the runner runs,
    // and after each command line.
    std::function<void()> afterFrame;
    std::function<void()> afterCommand;
    // A flag that a signal handler sets: the run stops between frames once it is
    // set, as after quit (the caller then runs the session's quit hook).
    void setStopFlag(const volatile std::sig_atomic_t* flag) { stopFlag_ = flag; }
    // Also once the output cannot be written any more (its reader has gone, as
    // `| head` does): a run nobody can follow stops rather than play on unseen.
    bool stopping() const { return quit_ || (stopFlag_ && *stopFlag_) || outputLost(); }
    bool outputLost() const;
    bool anyFailed() const { return failed_; }

private:
    struct Failure {
        std::string message;
    };

    void dispatch(std::string_view command, std::string_view rest);
    void call(std::string_view rest);
    void press(std::string_view rest);
    void slide(std::string_view rest);
    void type(std::string_view rest);
    void drop(std::string_view file);
    void frames(std::string_view rest);
    void wait(std::string_view rest);
    void away(std::string_view rest);
    void spoil(std::string_view rest);
    void print(std::string_view rest);
    void set(std::string_view rest);
    void screen();
    void showLog();
    void expectLog(std::string_view rest);
    void scene(std::string_view rest);
    void setting(std::string_view rest);
    void help();
    void echo(std::string_view text);

    platform::Scene& currentScene();
    platform::Component& singleInstance(std::string_view className);
    std::optional<platform::ValueRef> plainValue(std::string_view name);
    platform::SceneObject* resolveObject(std::string_view name);
    platform::SceneObject& requireObject(std::string_view name);
    void runFrames(std::uint64_t count);
    void runOneFrame();
    // Under the virtual clock: lets the background work a command started finish.
    void settleBackgroundWork();
    void reportSceneErrors();
    // Fails with the reason when object takes no input (hidden, not pressable, behind a modal object).
    void requireInput(const platform::SceneObject& object, std::string_view name, const platform::SceneObject* topModal);

    game::Session& session_;
    std::ostream& out_;
    std::shared_ptr<RunnerLog> log_;
    struct Extra {
        std::string helpLine;
        ExtraCommand run;
    };
    std::map<std::string, Extra, std::less<>> extras_;
    bool quit_ = false;
    bool failed_ = false;
    const volatile std::sig_atomic_t* stopFlag_ = nullptr;
    std::vector<std::string> sceneErrors_;  // of scene switches during the frames run
};

}  // namespace headless
