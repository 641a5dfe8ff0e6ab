/*
 * Turns a root process into an unprivileged one on POSIX, or ends it with code 2 if that fails;
 * other users and Windows are unaffected.
 */
#include "support/DropPrivileges.h"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <grp.h>
#include <unistd.h>
#endif

namespace testing_support {

void dropRootPrivileges()
{
#ifndef _WIN32
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    if (geteuid() != 0)
        return;
    // The user id goes last, because changing the groups needs the root rights it gives up.
    if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) {
        std::perror("cannot drop root privileges");
        std::exit(2);
    }
    if (setuid(0) == 0) {
        std::fprintf(stderr, "root privileges came back after dropping them\n");
        std::exit(2);
    }
    // Folders that belong to root are out of reach now.
    setenv("TMPDIR", "/tmp", 1);
    setenv("HOME", "/tmp", 1);
    unsetenv("XDG_RUNTIME_DIR");
#endif
}

} // namespace testing_support
