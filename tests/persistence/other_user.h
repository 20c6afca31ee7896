#pragma once
// Runs a check in a child process as another user than the folder's owner, so that
// permission faults show even when the tests run as root (who passes every
// permission check). Returns the child's exit status; the check returns it.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

inline constexpr uid_t otherUser = 65534;  // "nobody"

inline int asOtherUser(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(otherUser) != 0 || ::setuid(otherUser) != 0))
            ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Hands the folder to the other user when running as root, so that the child can
// write into it (but not into the files in it, which stay root's).
inline void giveToOtherUser(const std::filesystem::path& folder) {
    if (::geteuid() == 0) (void)!::chown(folder.c_str(), otherUser, otherUser);
}
