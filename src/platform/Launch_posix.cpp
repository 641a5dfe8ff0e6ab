#include "platform/Launch.h"

#include "platform/FileRules.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

Failure systemFailure(const std::string& what, int error)
{
    return Failure{what + ": " + std::strerror(error)};
}

} // namespace

std::optional<Failure> openWithShell(const fs::path& path, NativeWindow)
{
    if (rules::holdsNul(path))
        return rules::nulInPath();
    // Everything the children need is prepared before fork: after it only
    // async-signal-safe calls are allowed in a threaded program.
    std::string file = path.string();
    char* const argv[] = {file.data(), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return systemFailure(file, errno);

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return systemFailure(file, error);
    }
    if (child == 0) {
        // The middle child starts the program in its own session and leaves
        // at once, so the program is adopted by init and never a zombie.
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program == 0) {
            const int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0)
                ::dup2(null, STDIN_FILENO);
            ::execv(argv[0], argv);
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (program < 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t count;
    while ((count = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (count == static_cast<ssize_t>(sizeof error))
        return systemFailure(file, error);
    return std::nullopt;
}

} // namespace platform
