#pragma once

#include "support/DropPrivileges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The victim who runs the program (the user nobody) and another local user
// (daemon), for tests that need root to be both.
namespace fault_testing {

namespace fs = std::filesystem;

inline constexpr uid_t kDaemon = 1;
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

inline void must(bool done, const char* what)
{
    if (!done)
        throw std::runtime_error(std::string("cannot arrange the case: ") + what + ": " + std::strerror(errno));
}

// What must not change about a file, whatever is written into it.
inline std::string identity(const fs::path& file)
{
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0)
        return "missing";
    std::ostringstream text;
    text << "mode " << std::oct << info.st_mode << std::dec << ", owner " << info.st_uid << ':' << info.st_gid
         << ", links " << info.st_nlink << ", inode " << info.st_ino;
    return text.str();
}

// Size, blocks and time: what shows that a file was not written at all.
inline std::string untouched(const fs::path& file)
{
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0)
        return "missing";
    std::ostringstream text;
    text << identity(file) << ", size " << info.st_size << ", blocks " << info.st_blocks << ", modified "
         << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
    return text.str();
}

// Runs `run(file)` in a child process that has become the user nobody.
inline std::optional<std::string> runAsNobody(std::optional<std::string> (*run)(const fs::path&), const fs::path& file)
{
    int report[2];
    if (::pipe(report) != 0)
        throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        testing_support::dropRootPrivileges();
        const auto message = run(file);
        const std::string text = message ? "!" + *message : "";
        (void)!::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the command's process did not end normally";
    if (text.empty())
        return std::nullopt;
    return text.substr(1);
}

// Runs `step` as the user nobody, stopped where `pause` is called until the
// other user has acted (`act`, run as root on the user's behalf); returns
// what `step` returned.
inline std::optional<std::string>
pausedAsNobody(const std::function<std::optional<std::string>(const std::function<void()>& pause)>& step,
    const std::function<void()>& act)
{
    int toParent[2];
    int toChild[2];
    must(::pipe(toParent) == 0 && ::pipe(toChild) == 0, "pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toParent[0]);
        ::close(toChild[1]);
        testing_support::dropRootPrivileges();
        const auto pause = [&] {
            char byte = 'p';
            (void)!::write(toParent[1], &byte, 1);
            (void)!::read(toChild[0], &byte, 1);
        };
        const auto message = step(pause);
        const std::string text = message ? "!" + *message : "=";
        (void)!::write(toParent[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(toParent[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
        if (text == "p") {
            act();
            text.clear();
            (void)!::write(toChild[1], "c", 1);
        }
    }
    ::close(toParent[0]);
    ::close(toChild[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the user's process did not end normally";
    if (text.empty() || text == "=")
        return std::nullopt;
    return text.substr(1);
}

} // namespace fault_testing
