#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A program started with arguments, for tests that need a second process.
// One still running when the object goes away is killed and waited for.
// Throws when the program cannot be started.
class ChildProcess {
public:
    // Its standard output and error go to `output` when one is given, and
    // are the test's own otherwise.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
        const std::filesystem::path& output = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Without waiting.
    bool running();
    // Asks it to end: SIGTERM on POSIX; on Windows, which has no such
    // request, it is ended at once.
    void terminate();
    // Its exit status, once it has ended; 128 + the signal's number when a
    // signal ended it.
    int wait();

private:
#ifdef _WIN32
    void* m_process = nullptr;
#else
    int m_pid = -1;
#endif
    bool m_ended = false;
    int m_status = -1;
};

} // namespace testing_support
