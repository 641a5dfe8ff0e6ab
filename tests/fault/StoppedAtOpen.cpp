/*
 * Runs a command in a forked, traced child and lets the parent act at the moment the child enters
 * an openat for writing. The child asks to be traced, drops root and stops itself; the parent then
 * sets the trace options, and follow() resumes it from one system call stop to the next. The child
 * sends its outcome through a pipe as text whose first character is "?" for tracing refused, "!"
 * for a message or "=" for none.
 */
#include "StoppedAtOpen.h"

#include "TwoUsers.h"

#include "support/DropPrivileges.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fault_testing {

namespace {

// A string in the traced process. PTRACE_PEEKDATA, not process_vm_readv:
// the run dropped root, and only its tracer may still read its memory.
std::string peekString(pid_t child, std::uint64_t address)
{
    std::string text;
    while (text.size() < 4096) {
        // PTRACE_PEEKDATA returns the word itself, so -1 can be data; only errno tells a failure.
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, child, address + text.size(), nullptr);
        must(errno == 0, "read the traced process's memory");
        const char* bytes = reinterpret_cast<const char*>(&word);
        for (std::size_t i = 0; i < sizeof word; ++i) {
            if (bytes[i] == '\0')
                return text;
            text += bytes[i];
        }
    }
    return text;
}

bool opensForWriting(pid_t child, const std::string& name)
{
    __ptrace_syscall_info call{};
    must(::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) > 0, "read the traced system call");
    // A system call stops the child on entry and again on exit; only the entry stop carries the
    // arguments.
    if (call.op != PTRACE_SYSCALL_INFO_ENTRY || call.entry.nr != SYS_openat)
        return false;
    // args[1] is the path and args[2] the flags. The path is compared whole: "torrc" opened
    // relative to a folder descriptor matches, "/a/torrc" does not.
    return (call.entry.args[2] & O_ACCMODE) != O_RDONLY && peekString(child, call.entry.args[1]) == name;
}

// Follows the stopped child to its end; returns whether `act` ran.
bool follow(pid_t child, const std::string& name, const std::function<void()>& act)
{
    bool acted = false;
    int signal = 0;
    for (;;) {
        // Once the swap is made, nothing more is watched.
        must(::ptrace(acted ? PTRACE_CONT : PTRACE_SYSCALL, child, nullptr, signal) == 0, "resume the traced run");
        signal = 0;
        int status = 0;
        must(::waitpid(child, &status, 0) == child, "wait for the traced run");
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return acted;
        // PTRACE_O_TRACESYSGOOD marks system call stops with 0x80. Any other stop is a signal for
        // the child, passed on at the next resume.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
            signal = WSTOPSIG(status);
        else if (!acted && opensForWriting(child, name)) {
            act();
            acted = true;
        }
    }
}

} // namespace

TracedRun stoppedAtOpenForWrite(std::optional<std::string> (*run)(const std::filesystem::path&),
    const std::filesystem::path& file, const std::function<void()>& act)
{
    int report[2];
    must(::pipe(report) == 0, "pipe");
    const pid_t child = ::fork();
    must(child >= 0, "fork");
    if (child == 0) {
        ::close(report[0]);
        std::string text;
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            text = std::string("?PTRACE_TRACEME: ") + std::strerror(errno);
        } else {
            // Done before the stop, so these system calls are not among those watched.
            testing_support::dropRootPrivileges();
            ::raise(SIGSTOP);
            const auto message = run(file);
            text = message ? "!" + *message : "=";
        }
        (void)!::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);

    TracedRun result;
    int status = 0;
    must(::waitpid(child, &status, 0) == child, "wait for the traced run");
    // If the child was refused tracing it has already exited here, and its reason waits in the
    // pipe.
    if (WIFSTOPPED(status)) {
        const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL;
        if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, options) != 0) {
            result.refused = std::string("PTRACE_SETOPTIONS: ") + std::strerror(errno);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        } else {
            // When follow() throws, the child may still be stopped, so it is killed and reaped
            // before the exception goes on.
            try {
                result.acted = follow(child, file.filename().string(), act);
            } catch (...) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                ::close(report[0]);
                throw;
            }
        }
    }

    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(report[0]);
    // "!abc" gives the message abc, and "=" leaves the message unset. Anything else, such as no
    // text from a child ended by a signal, fails the test unless tracing was refused.
    if (text.starts_with("?"))
        result.refused = text.substr(1);
    else if (text.starts_with("!"))
        result.message = text.substr(1);
    else if (text != "=" && !result.refused)
        ADD_FAILURE() << "the traced run did not end normally";
    return result;
}

} // namespace fault_testing
