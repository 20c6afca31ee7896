#include "platform/open_link.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "platform/debug_log.h"

extern char** environ;

namespace platform {

void LoggingLinkOpener::open(std::string_view url) { log::info("open link " + std::string(url)); }

void SystemLinkOpener::open(std::string_view url) {
    // Only web links: anything else could make the opener run a local program.
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        log::warning("not opening a link that is not a web address");
        return;
    }
    std::string program = "xdg-open";
    std::string link(url);
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        log::warning("could not start the browser");
        return;
    }
    // xdg-open hands the link over and exits quickly; reap it so no zombie stays.
    int status = 0;
    waitpid(child, &status, 0);
}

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
