#include "platform/Launch.h"

#include "platform/FileRules.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

Failure systemFailure(const std::string& what, int error)
{
    return Failure{isolated(what) + ": " + std::strerror(error)};
}

// The environment as it was before main: what the program later sets for
// itself (no session bus, for one) is not the browser's to inherit.
std::vector<std::string> environmentAtStart()
{
    std::vector<std::string> variables;
    for (char** variable = environ; variable && *variable; ++variable)
        variables.emplace_back(*variable);
    return variables;
}

const std::vector<std::string> kStartEnvironment = environmentAtStart();

// A name found nowhere else would start whatever the current folder or PATH
// holds under it; the archive's launcher is what the user is to pick.
std::optional<Failure> notAProgram(const fs::path& path)
{
    const std::string& name = path.native();
    if (!name.starts_with('/'))
        return Failure{isolated(name)
            + ": not a full path; choose Tor Browser's start-tor-browser with the \"...\" button"};
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return Failure{isolated(name) + ": is a folder, not a program"};
    return std::nullopt;
}

// Every descriptor but the three standard ones closes at exec: the browser
// is not to hold Quellmark's files open.
void closeAtExecFromThree(long limit)
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    for (int fd = 3; fd < limit; ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

std::optional<Failure> openWithShell(const fs::path& path, NativeWindow)
{
    if (rules::holdsNul(path))
        return rules::nulInPath();
    if (auto failure = notAProgram(path))
        return failure;
    // Everything the children need is prepared before fork: after it only
    // async-signal-safe calls are allowed in a threaded program.
    std::string file = path.string();
    const std::string folder = path.parent_path().string();
    char* const argv[] = {file.data(), nullptr};
    std::vector<char*> environment;
    for (const auto& variable : kStartEnvironment)
        environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    const long descriptorLimit = ::sysconf(_SC_OPEN_MAX);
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
            const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (null >= 0)
                ::dup2(null, STDIN_FILENO);
            closeAtExecFromThree(descriptorLimit);
            // The launcher finds its files beside itself, wherever Quellmark runs.
            if (::chdir(folder.c_str()) == 0)
                ::execve(argv[0], argv, environment.data());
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
