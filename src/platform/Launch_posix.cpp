#include "platform/Launch.h"

#include "platform/BrowserFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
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

// execve refuses a file that is neither a script nor a program with
// ENOEXEC; the first bytes tell so beforehand. A file the user may run but
// not read is left for execve to judge.
bool startsAsAProgram(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true;
    char head[4] = {};
    ssize_t count;
    while ((count = ::read(fd, head, sizeof head)) < 0 && errno == EINTR) {}
    ::close(fd);
    if (count < 0)
        return true;
    const std::string_view start(head, static_cast<std::size_t>(count));
    return start.starts_with("#!") || start == "\177ELF";
}

} // namespace

namespace launch {

Expected<Found> examine(const fs::path& path)
{
    const std::string& name = path.native();
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return systemFailure(name, errno);
    if (S_ISDIR(info.st_mode))
        return Found::Folder;
    if (!S_ISREG(info.st_mode))
        return Found::NotProgram;
    if (::access(name.c_str(), X_OK) != 0)
        return systemFailure(name, errno);
    if (!startsAsAProgram(name))
        return systemFailure(name, ENOEXEC);
    return Found::Program;
}

} // namespace launch

std::string launchFailurePrefix(const fs::path& path)
{
    std::string_view name(path.native());
    name = name.substr(0, name.find('\0'));
    while (name.size() > 1 && name.ends_with('/'))
        name.remove_suffix(1);
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos && slash + 1 < name.size())
        name.remove_prefix(slash + 1);
    // Plain ASCII can reorder nothing around it; anything else is set apart
    // as every other name in a message.
    const bool plain
        = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    return "Failed to execute " + (plain ? std::string(name) : isolated(name)) + ": ";
}

namespace {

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
    if (auto failure = unfitBrowser(path))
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
