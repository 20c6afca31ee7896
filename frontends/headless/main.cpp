// pfand: the game's command-line entry.
//   pfand [--headless] [--data-dir DIR] [--script FILE]   play: the game window when
//                                                         there is a display, else the text runner
//   pfand save [--data-dir DIR] [--password-stdin] ...    the save tool
//   pfand --write-music FILE                               the music loop as a WAV file
//   pfand --version                                        the version and the data folder it reads
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../savetool/save_tool.h"
#include "game/session.h"
#include "platform/files.h"
#include "platform/open_link.h"
#include "platform/preferred_language.h"
#include "platform/settings.h"
#include "platform/version.h"
#include "script_runner.h"
#include "services/music_loop.h"
#ifdef PFAND_HAVE_WINDOW
#include "desktop_main.h"
#endif

namespace {

struct Options {
    std::string dataDir;
    std::string script;
    std::string assetsDir;
    bool headless = false;
};

int usage(const std::string& problem) {
    std::cerr << "pfand: " << problem << "\n"
              << "usage: pfand [--headless] [--data-dir DIR] [--script FILE] [--assets DIR]\n"
              << "       pfand --write-music FILE\n"
              << "       pfand --version\n"
              << "       pfand save [--data-dir DIR] [--password-stdin] list | get KEY | set KEY TYPE VALUE |"
                 " decode FILE | encode TYPE VALUE FILE |\n"
              << "                  backups | restore NAME | export FILE | import FILE\n"
              << "       (pfand save help lists its options)\n";
    return 2;
}

int runSaveTool(const std::vector<std::string>& args) {
    // The tool needs the settings (the save password) and the data folder.
    // Its options are the tool's own, parsed by the tool alone.
    platform::settings().loadFile(platform::assetsDir() / "settings.json");
#ifdef PFAND_HAVE_SAVETOOL
    const int status = savetool::run(args, std::cin, std::cout, std::cerr);
    // Output that never reached its reader (`| head`) is no success.
    return std::cout.flush() || status != 0 ? status : 1;
#else
    std::cerr << "pfand: this build has no save tool\n";
    return 2;
#endif
}

// Writes the composed music loop, for listening to it and checking its level.
int writeMusic(const std::string& file) {
    const auto begin = std::chrono::steady_clock::now();
    const music::Pcm pcm = music::composeLoop();
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    const auto bytes = music::wavFile(pcm);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "pfand: cannot write " << file << '\n';
        return 1;
    }
    const double seconds = static_cast<double>(pcm.samples.size()) / pcm.channels / pcm.sampleRate;
    std::cout << "pfand: wrote " << file << ": " << seconds << " s, " << pcm.sampleRate << " Hz, " << pcm.channels
              << " channels, composed in " << took << " ms\n";
    return 0;
}

// Set by SIGTERM, SIGINT and SIGHUP (the terminal closed); the runner stops
// between frames and the game saves on the main thread, never inside the handler.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int) { stopSignal = 1; }

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the next typed line returns, so the run ends.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// The next line typed or piped in, read without the C library's buffering so that
// a stop signal is seen while the runner waits for a line (a blocked read would
// not return on every system).
class StdinLines {
public:
    std::optional<std::string> next() {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            if (stopSignal || ended_) break;
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, 100) <= 0) continue;  // time to look at the flag again
            char chunk[4096];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ended_ = true;
                continue;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
        // A last line without a line break still counts.
        if (stopSignal || buffer_.empty()) return std::nullopt;
        return std::exchange(buffer_, {});
    }

private:
    std::string buffer_;
    bool ended_ = false;
};

int finish(game::Session& session, const headless::ScriptRunner& runner, int status) {
    // quit, the end of the script, a stop signal or a closed output: the game keeps its state.
    session.quit();
    if (runner.outputLost()) std::cerr << "pfand: the output could not be written (its reader has gone); the game saved and stopped\n";
    return status;
}

int runHeadless(const Options& options) {
    if (!options.dataDir.empty()) platform::setDataDir(options.dataDir);
    // A player at a terminal gets the system's opener; a script or piped input
    // only logs links, so that no test or batch run starts a browser.
    const bool interactive = options.script.empty() && ::isatty(STDIN_FILENO);
    if (interactive) platform::setLinkOpener(std::make_unique<platform::SystemLinkOpener>());
    else platform::setLinkOpener(std::make_unique<platform::LoggingLinkOpener>());
    platform::setPreferredLocales(platform::localesFromEnvironment);
    game::Session session(options.assetsDir.empty() ? platform::assetsDir() : std::filesystem::path(options.assetsDir),
                          game::ClockKind::virtual_);
    if (auto problem = session.start()) {
        std::cerr << "pfand: " << *problem << '\n';
        return 1;
    }
    headless::ScriptRunner runner(session, std::cout);
    installStopHandlers();
    runner.setStopFlag(&stopSignal);
    if (options.script.empty()) {
        StdinLines lines;
        const auto next = [&lines] { return lines.next(); };
        if (!interactive) return finish(session, runner, runner.run(next));
        // A player at the terminal starts in the game: the sign-in scene signs in
        // within its first frame and the game scene follows in the next.
        runner.execute("frames 2");
        if (session.loop().scene() && session.loop().scene()->index == game::Session::kSignInScene) {
            std::cout << "pfand: could not sign in to the game services. Type screen for the way on (try again or play offline).\n";
            return finish(session, runner, runner.run(next, "> "));
        }
        std::cout << "pfand: you wake up on the street with 1€. Type help for the commands, screen to look around.\n";
        return finish(session, runner, runner.run(next, "> "));
    }
    // Read whole before the first line runs: a folder, or a read that fails half
    // way, must not pass for a short script that succeeded. A pipe (a script made on
    // the fly) is read to its end like a file.
    std::string text;
    if (platform::FileResult read = platform::readToEnd(options.script, text); !read.ok()) {
        std::cerr << "pfand: cannot read script " << options.script << " (" << read.error << ")\n";
        return 1;
    }
    std::istringstream script(text);
    return finish(session, runner, runner.run(script));
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit then makes a write fail with EFBIG, which the tool reports and
    // the autosave logs and tries again like a full disk, instead of ending the
    // process (and the game with its unsaved minute) without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // Output into a pipe whose reader has gone (`| head`) fails as a write error the
    // runner sees and stops on with a save, instead of ending the process unsaved.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "save") return runSaveTool({args.begin() + 1, args.end()});
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "pfand " << platform::kGameVersion << "\ngame data: " << platform::assetsDir().string()
                  << "\nsave files: " << platform::dataDir().string() << '\n';
        return 0;
    }
    if (!args.empty() && args[0] == "--write-music") {
        if (args.size() != 2) return usage("--write-music needs one file");
        return writeMusic(args[1]);
    }
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto next = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (arg == "--headless") {
            options.headless = true;
            continue;
        }
        if (arg == "--data-dir" || arg == "--script" || arg == "--assets") {
            const std::string* value = next();
            if (!value) return usage(arg + " needs a value");
            if (value->empty()) return usage(arg + " needs a value, not an empty text");
            (arg == "--data-dir" ? options.dataDir : arg == "--script" ? options.script : options.assetsDir) = *value;
        } else if (arg == "--help" || arg == "-h") {
            usage("help");
            return 0;
        } else {
            return usage("unknown argument " + arg);
        }
    }
#ifdef PFAND_HAVE_WINDOW
    if (!options.headless) {
        const desktop::WindowOptions window{options.dataDir, options.script, options.assetsDir};
        if (auto status = desktop::runInWindow(window)) return *status;
    }
#endif
    return runHeadless(options);
}
