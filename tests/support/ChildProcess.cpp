/*
 * Starts and controls one child process, with one implementation for Windows and one for POSIX.
 * The constructor either leaves a started child behind or throws, in which case the destructor
 * does not run. After that, wait() collects the exit status once and keeps it in m_status, with
 * m_ended marking it as final, so later calls answer from memory. The destructor and terminate()
 * ask running() first, so a child known to have ended is not signalled.
 */
#include "support/ChildProcess.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace testing_support {

#ifdef _WIN32

namespace {

// The tests' arguments are paths without quotes of their own, so quoting
// each is enough for the program's command-line parser.
std::wstring commandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::wstring line = L"\"" + program.native() + L"\"";
    for (const auto& argument : arguments)
        line += L" \"" + platform::pathFromUtf8(argument).native() + L"\"";
    return line;
}

} // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::filesystem::path& output)
{
    // Kept in a non-const string because CreateProcessW may write to the command line it is given.
    std::wstring line = commandLine(program, arguments);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    HANDLE outputFile = INVALID_HANDLE_VALUE;
    if (!output.empty()) {
        // A handle reaches the child only if it is marked inheritable and CreateProcessW is told
        // to inherit, so both are set when there is an output file.
        SECURITY_ATTRIBUTES inherited {sizeof inherited, nullptr, TRUE};
        outputFile = ::CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (outputFile == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot create " + output.string());
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = outputFile;
        startup.hStdError = outputFile;
    }
    PROCESS_INFORMATION info {};
    const bool inherit = outputFile != INVALID_HANDLE_VALUE;
    const bool started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inherit, 0, nullptr,
        nullptr, &startup, &info);
    // Read before CloseHandle, which could replace the error code.
    const DWORD error = ::GetLastError();
    // The child has its own inherited copy, so the parent's handle is closed whether or not the
    // start succeeded.
    if (outputFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(outputFile);
    if (!started)
        throw std::runtime_error("cannot start " + program.string() + ": error " + std::to_string(error));
    ::CloseHandle(info.hThread);
    m_process = info.hProcess;
}

ChildProcess::~ChildProcess()
{
    if (running())
        ::TerminateProcess(m_process, 1);
    // TerminateProcess only begins the ending, so the wait comes before the handle is closed.
    wait();
    ::CloseHandle(m_process);
}

bool ChildProcess::running()
{
    // A zero timeout makes this a poll. It leaves m_ended alone, because the open handle lets
    // wait() fetch the exit code later.
    return !m_ended && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

void ChildProcess::terminate()
{
    if (running())
        ::TerminateProcess(m_process, 1);
}

int ChildProcess::wait()
{
    if (!m_ended) {
        ::WaitForSingleObject(m_process, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(m_process, &code);
        m_status = static_cast<int>(code);
        m_ended = true;
    }
    return m_status;
}

#else

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::filesystem::path& output)
{
    std::vector<std::string> args = {program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers refer into the strings of args, so args must be complete before the loop and
    // outlive the spawn call.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Comes after the open of standard output, so that both streams share one file and one
        // write position.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // posix_spawn returns the error number itself instead of setting errno.
    const int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(error));
}

ChildProcess::~ChildProcess()
{
    if (running())
        ::kill(m_pid, SIGKILL);
    wait();
}

// A poll that finds the child ended also reaps it, and its status can't be asked for again. It is
// therefore stored here for wait(), and m_ended keeps a later kill from reaching another process
// that has been given the same id.
bool ChildProcess::running()
{
    if (m_ended)
        return false;
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (reaped == 0)
        return true;
    m_ended = true;
    // An exit code of 3 stays 3, while a child ended by SIGKILL, signal 9, gives 137.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

void ChildProcess::terminate()
{
    if (running())
        ::kill(m_pid, SIGTERM);
}

int ChildProcess::wait()
{
    if (!m_ended) {
        int status = 0;
        // A signal handled by the test can interrupt the wait, which is then simply repeated.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_ended = true;
    }
    return m_status;
}

#endif

} // namespace testing_support
