// Starts a Windows program as Explorer would, waits for its top-level window
// "Quellmark" to be shown, closes it as a user does and checks that the
// program then ends cleanly with exit code 0. Prints the time from start to
// the shown window, and to the program's first wait for input after it
// (the window drawn).
//
// Usage: ShownAndClosed.exe PROGRAM [RUNS]

#include "../support/ProgramWindow.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// The shown window, if it is Quellmark's.
HWND quellmarkWindowOf(DWORD process)
{
    HWND window = testing_support::shownWindowOf(process);
    wchar_t caption[32] = {};
    if (window)
        ::GetWindowTextW(window, caption, 32);
    return std::wcscmp(caption, L"Quellmark") == 0 ? window : nullptr;
}

struct Times {
    double shown = -1; // milliseconds; negative: failed, the reason printed
    double idle = -1;
};

Times runOnce(const std::wstring& program)
{
    using Clock = std::chrono::steady_clock;
    PROCESS_INFORMATION started;
    const auto begin = Clock::now();
    if (!testing_support::startProgram(program, {}, started)) {
        std::fprintf(stderr, "cannot start the program: error %lu\n", ::GetLastError());
        return {};
    }
    HWND window = nullptr;
    // Polling, not WaitForInputIdle: a program is idle before its window shows.
    const auto deadline = begin + std::chrono::seconds(60);
    while (!(window = quellmarkWindowOf(started.dwProcessId)) && Clock::now() < deadline) {
        if (::WaitForSingleObject(started.hProcess, 1) == WAIT_OBJECT_0)
            break;
    }
    Times result;
    result.shown = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    if (!window) {
        std::fprintf(stderr, "no window \"Quellmark\" was shown\n");
        result.shown = -1;
    } else {
        ::WaitForInputIdle(started.hProcess, 10000);
        result.idle = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }
    const DWORD exitCode = testing_support::closeAndWait(started, window);
    if (exitCode == STILL_ACTIVE) {
        std::fprintf(stderr, "the program did not end after its window was closed\n");
        result.shown = -1;
    } else if (result.shown >= 0 && exitCode != 0) {
        std::fprintf(stderr, "the program ended with exit code %lu\n", exitCode);
        result.shown = -1;
    }
    return result;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: ShownAndClosed.exe PROGRAM [RUNS]\n");
        return 2;
    }
    const int runs = argc == 3 ? std::wcstol(argv[2], nullptr, 10) : 1;
    for (int run = 0; run < runs; ++run) {
        const Times times = runOnce(argv[1]);
        if (times.shown < 0)
            return 1;
        std::printf("shown after %.1f ms, idle after %.1f ms\n", times.shown, times.idle);
        std::fflush(stdout);
    }
    return 0;
}
