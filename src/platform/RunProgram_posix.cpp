/*
 * Starts a program with posix_spawn, collects what it prints through two pipes and returns that
 * with its exit code. runProgram has the path checked, gives the child the pipes' write ends and
 * closes its own copies, so that the read ends can see the end of the output. A Reader then drains
 * both pipes and after that waits for the exit, both against one deadline fixed when it is built.
 * Failures after the start simply return: the Reader's destructor kills and reaps a child not yet
 * reaped, and then the pipes close.
 */
#include "platform/RunProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

Failure systemFailure(const fs::path& program, const char* what, int error)
{
    return Failure{isolated(program.string()) + ": " + what + ": " + std::strerror(error)};
}

// Owns both ends of a pipe, with -1 for an end that is closed or was never opened. Both are
// close-on-exec, so a program started elsewhere in this process does not inherit them.
class Pipe {
public:
    Pipe()
    {
        if (::pipe2(m_ends, O_CLOEXEC) != 0)
            m_ends[0] = m_ends[1] = -1;
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool valid() const { return m_ends[0] >= 0; }
    int read() const { return m_ends[0]; }
    int write() const { return m_ends[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

private:
    void closeEnd(int which)
    {
        // The -1 makes a second close do nothing. Without it the destructor could close a
        // descriptor whose number had since been given to another file.
        if (m_ends[which] >= 0)
            ::close(m_ends[which]);
        m_ends[which] = -1;
    }
    int m_ends[2] = {-1, -1};
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Only the three standard descriptors, the program in its own process group
// (so that what it starts is ended with it), signals as a new program has them.
int prepare(SpawnSetup& setup, const ProgramRun& run, const Pipe& output, const Pipe& errors)
{
    auto& actions = setup.actions;
    // The file actions run in the child in the order they are added. The pipes must be copied to 1
    // and 2 before everything from 3 up is closed, and the copies made by dup2 do not carry the
    // close-on-exec flag. These functions return the error number instead of setting errno.
    int error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!error)
        error = posix_spawn_file_actions_adddup2(&actions, output.write(), 1);
    if (!error)
        error = posix_spawn_file_actions_adddup2(&actions, errors.write(), 2);
    if (!error)
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!error && !run.workingFolder.empty())
        error = posix_spawn_file_actions_addchdir_np(&actions, run.workingFolder.c_str());
    sigset_t signals;
    sigemptyset(&signals);
    // The set is still empty here, so the child starts with no signal blocked. SIGPIPE is added
    // afterwards for the next call: an ignored signal stays ignored across exec, and a child that
    // ignored it would not be ended by writing to a closed pipe.
    if (!error)
        error = posix_spawnattr_setsigmask(&setup.attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    if (!error)
        error = posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    // Group 0 means a new group numbered like the child, which is what lets the Reader kill the
    // whole group by the negated process id.
    if (!error)
        error = posix_spawnattr_setpgroup(&setup.attributes, 0);
    // The group, mask and default signals set above have no effect unless their flags are set
    // here.
    if (!error)
        error = posix_spawnattr_setflags(&setup.attributes,
            POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return error;
}

// Follows the shell's convention for a program ended by a signal: exit status 3 gives 3, while
// SIGKILL (9) gives 128 + 9 = 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Reads both pipes until they end, the limit is passed or the time is up.
class Reader {
public:
    Reader(pid_t child, Pipe& output, Pipe& errors, const ProgramRun& run)
        : m_child(child)
        , m_pipes{&output, &errors}
        , m_run(run)
        , m_deadline(Clock::now() + run.timeLimit)
    {
    }

    std::optional<Failure> readAll(ProgramOutput& result)
    {
        std::string* targets[2] = {&result.output, &result.errors};
        // A pipe that has ended reads as -1, and poll skips negative descriptors, so one pipe can
        // finish while the other is still read. Both are polled together because a child blocked
        // on a full error pipe would never finish its output.
        while (m_pipes[0]->read() >= 0 || m_pipes[1]->read() >= 0) {
            pollfd waits[2] = {{m_pipes[0]->read(), POLLIN, 0}, {m_pipes[1]->read(), POLLIN, 0}};
            const int ready = ::poll(waits, 2, remainingMilliseconds());
            // An interrupted poll leaves both revents at 0, so nothing is read and the loop starts
            // again with the time that is left.
            if (ready < 0 && errno != EINTR)
                return systemFailure(m_run.program, "cannot read its output", errno);
            if (ready == 0)
                return timedOut();
            for (int i = 0; i < 2; ++i) {
                // Any event leads to a read, not just POLLIN: a closed write end may be reported
                // as POLLHUP alone, and the read then returns 0 and ends the pipe.
                if (waits[i].revents != 0 && !readSome(*m_pipes[i], *targets[i]))
                    m_pipes[i]->closeRead();
            }
            // The limit counts both streams together and is checked after each pass, which adds at
            // most 64 KiB per pipe. Exactly the limit is still accepted.
            if (result.output.size() + result.errors.size() > m_run.outputLimit)
                return Failure{isolated(m_run.program.string()) + ": printed more than "
                    + std::to_string(m_run.outputLimit >> 20) + " MiB; it was ended"};
        }
        return std::nullopt;
    }

    // Waits for the program to end after it closed its output.
    std::optional<Failure> reap(ProgramOutput& result)
    {
        // Closing its output does not mean the program has ended, so the wait must not block past
        // the deadline. Where no process descriptor can be had, the pauses grow 1, 2, 4, 8, 16 and
        // then stay at 20 ms.
        for (int pause = 1;; pause = std::min(pause * 2, 20)) {
            int status = 0;
            const pid_t ended = ::waitpid(m_child, &status, WNOHANG);
            if (ended == m_child) {
                // Once reaped, the process id may be given to another process. Clearing it keeps
                // the destructor from killing that one.
                m_child = -1;
                result.exitCode = exitCodeOf(status);
                return std::nullopt;
            }
            if (ended < 0 && errno != EINTR)
                return systemFailure(m_run.program, "cannot wait for it", errno);
            if (remainingMilliseconds() == 0)
                return timedOut();
            waitForEnd(pause);
        }
    }

    // Whatever happened, the program and what it started end here.
    ~Reader()
    {
        if (m_child <= 0)
            return;
        ::kill(-m_child, SIGKILL);
        ::kill(m_child, SIGKILL);
        // A killed child stays as a zombie until it is waited for; a signal may interrupt the
        // wait, so it is repeated.
        int status = 0;
        while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {}
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

private:
    // Wakes when the program ends where the system tells (a process
    // descriptor), else after `pause`.
    void waitForEnd(int pause)
    {
#ifdef SYS_pidfd_open
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, m_child, 0));
        if (process >= 0) {
            pollfd end = {process, POLLIN, 0};
            ::poll(&end, 1, remainingMilliseconds());
            ::close(process);
            return;
        }
#endif
        ::poll(nullptr, 0, std::min(pause, remainingMilliseconds()));
    }

    int remainingMilliseconds() const
    {
        // Never negative, because poll takes a negative timeout as waiting for ever. Less than a
        // whole millisecond counts as 0, that is, as time up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    Failure timedOut() const
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_run.timeLimit).count();
        return Failure{isolated(m_run.program.string()) + ": did not answer within " + std::to_string(seconds)
            + (seconds == 1 ? " second" : " seconds") + "; it was ended"};
    }

    // False at the end of the pipe.
    static bool readSome(const Pipe& pipe, std::string& into)
    {
        char buffer[65536];
        const ssize_t count = ::read(pipe.read(), buffer, sizeof buffer);
        // An interrupted read, or one with nothing to give yet, keeps the pipe open; other errors
        // are treated like its end.
        if (count < 0)
            return errno == EINTR || errno == EAGAIN;
        into.append(buffer, static_cast<std::size_t>(count));
        return count > 0;
    }

    pid_t m_child;
    Pipe* m_pipes[2];
    // A reference, as the pipes are pointers: the run and both pipes must outlive the Reader.
    const ProgramRun& m_run;
    Clock::time_point m_deadline;
};

} // namespace

Expected<ProgramOutput> runProgram(const ProgramRun& run)
{
    auto program = trustedProgram(run.program);
    if (!program)
        return program.failure();
    Pipe output;
    Pipe errors;
    if (!output.valid() || !errors.valid())
        return systemFailure(run.program, "cannot make a pipe", errno);
    SpawnSetup setup;
    if (const int error = prepare(setup, run, output, errors))
        return systemFailure(run.program, "cannot start it", error);

    std::vector<std::string> texts{program.value().string()};
    texts.insert(texts.end(), run.arguments.begin(), run.arguments.end());
    // argv points into the strings of `texts`, which must not be changed or grown from here until
    // the program is started.
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::string libraryPath = "LD_LIBRARY_PATH=" + run.libraryFolder.string();
    // The child sees just this array, nothing of our own environment. Without a library folder the
    // first entry is already the terminating null.
    char* environment[] = {run.libraryFolder.empty() ? nullptr : libraryPath.data(), nullptr};

    pid_t child = -1;
    if (const int error
        = ::posix_spawn(&child, program.value().c_str(), &setup.actions, &setup.attributes, argv.data(), environment))
        return systemFailure(run.program, "cannot start it", error);
    // While a write end stayed open here, the pipes would never end and each run would last until
    // its time limit.
    output.closeWrite();
    errors.closeWrite();

    ProgramOutput result;
    // Declared after the pipes, so it is destroyed before them on every return.
    Reader reader(child, output, errors, run);
    if (auto failure = reader.readAll(result))
        return *failure;
    if (auto failure = reader.reap(result))
        return *failure;
    return result;
}

} // namespace platform
