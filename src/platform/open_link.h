#pragma once
// Opening a web link in the system browser. The front end installs how: the
// game window starts the desktop's opener with the link as one argument (no
// shell); scripts and tests only log it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace platform {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(std::string_view url) = 0;
};

// Writes "open link <url>" to the debug log and opens nothing.
class LoggingLinkOpener final : public LinkOpener {
public:
    void open(std::string_view url) override;
};

// Starts xdg-open with the link as its only argument and does not wait for it
// (it may keep a browser in the foreground); finished openers are reaped at the
// next link and when the opener goes.
class SystemLinkOpener final : public LinkOpener {
public:
    ~SystemLinkOpener() override;
    void open(std::string_view url) override;

private:
    void reapFinished();
    std::vector<pid_t> openers_;  // started, not yet reaped
};

void openLink(std::string_view url);
void setLinkOpener(std::unique_ptr<LinkOpener> opener);

}  // namespace platform
