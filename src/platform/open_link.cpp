#include "platform/open_link.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/debug_log.h"

extern char** environ;

namespace platform {

void LoggingLinkOpener::open(std::string_view url) { log::info("open link " + std::string(url)); }

void SystemLinkOpener::open(std::string_view url) {
    reapFinished();
    // Only web links: anything else could make the opener run a local program.
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        log::warning("not opening a link that is not a web address");
        return;
    }
    std::string program = "xdg-open";
    std::string link(url);
    char* argv[] = {program.data(), link.data(), nullptr};
    // The opener may keep the browser in the foreground until it is closed, so
    // nothing waits for it: it runs in a session of its own, away from the
    // game's terminal (its keys, signals and lines stay the game's), and is
    // reaped later.
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t files;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, program.c_str(), &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        log::warning("could not start the browser");
        return;
    }
    openers_.push_back(child);
}

void SystemLinkOpener::reapFinished() {
    std::erase_if(openers_, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

SystemLinkOpener::~SystemLinkOpener() { reapFinished(); }

namespace {
std::unique_ptr<LinkOpener>& opener() {
    static std::unique_ptr<LinkOpener> instance = std::make_unique<LoggingLinkOpener>();
    return instance;
}
}  // namespace

void openLink(std::string_view url) { opener()->open(url); }

void setLinkOpener(std::unique_ptr<LinkOpener> o) {
    opener() = o ? std::move(o) : std::make_unique<LoggingLinkOpener>();
}

}  // namespace platform
