#include "platform/open_link.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

#include <string>

#include "platform/debug_log.h"

namespace platform {

void LoggingLinkOpener::open(std::string_view url) { log::info("open link " + std::string(url)); }

void SystemLinkOpener::open(std::string_view url) {
    // Only web links: anything else could make the opener run a local program.
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        log::warning("not opening a link that is not a web address");
        return;
    }
    std::string link(url);
#ifdef __EMSCRIPTEN__
    // A new tab that cannot reach back into the game's page.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, link.c_str());
#else
    std::string program = "xdg-open";
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        log::warning("could not start the browser");
        return;
    }
    // xdg-open hands the link over and exits quickly; reap it so no zombie stays.
    int status = 0;
    waitpid(child, &status, 0);
#endif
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
