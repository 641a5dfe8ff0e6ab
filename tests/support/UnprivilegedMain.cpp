// main() for tests of permission failures. Root passes every permission
// check, so as root we first become the unprivileged user "nobody"; the
// failures these tests provoke are then the ones a normal user meets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <grp.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

void dropRootPrivileges()
{
    if (geteuid() != 0)
        return;
    if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) {
        std::perror("cannot drop root privileges");
        std::exit(2);
    }
    if (setuid(0) == 0) {
        std::fprintf(stderr, "root privileges came back after dropping them\n");
        std::exit(2);
    }
    // Temporary folders and Qt's runtime folder must be ours now.
    setenv("TMPDIR", "/tmp", 1);
    setenv("HOME", "/tmp", 1);
    unsetenv("XDG_RUNTIME_DIR");
}
#endif

} // namespace

int main(int argc, char** argv)
{
#ifndef _WIN32
    dropRootPrivileges();
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
