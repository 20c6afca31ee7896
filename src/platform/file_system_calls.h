#pragma once
// The few file system calls of the file seam that Linux has and the browser's
// file system (emscripten's, in memory, copied to IndexedDB) does not. Each
// fails there as an old kernel's would, so the callers' fallbacks run.
// Internal to the file seam.
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace platform::syscalls {

// renameat2 with RENAME_NOREPLACE; ENOSYS where it does not exist.
inline int renameWithoutReplacing(const char* from, const char* to) {
#ifdef __EMSCRIPTEN__
    (void)from, (void)to;
    errno = ENOSYS;
    return -1;
#else
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#endif
}

// renameat2 with RENAME_EXCHANGE; ENOSYS where it does not exist.
inline int exchangeNames(int folder, const char* a, const char* b) {
#ifdef __EMSCRIPTEN__
    (void)folder, (void)a, (void)b;
    errno = ENOSYS;
    return -1;
#else
    return ::renameat2(folder, a, folder, b, RENAME_EXCHANGE);
#endif
}

// Makes everything written on fd's file system durable. The browser's is in
// memory: a commit becomes durable when the folder is next copied to IndexedDB
// (see setCommitHook), so there is nothing to wait for here.
inline int syncFileSystem(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return 0;
#else
    return ::syncfs(fd);
#endif
}

}  // namespace platform::syscalls
