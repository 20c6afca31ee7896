#pragma once
// A file-size limit stands in for a full disk: while a FullDisk lives, every
// write past 16 bytes fails (with SIGXFSZ ignored, as an error the code sees).
#include <signal.h>
#include <sys/resource.h>

class FullDisk {
public:
    FullDisk() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous_);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tiny = old_;
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &previous_, nullptr);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
    struct sigaction previous_ {};
};

// Runs save on a full disk and hands back what it returned.
template <class Save>
auto withFullDisk(Save save) {
    const FullDisk full;
    return save();
}
