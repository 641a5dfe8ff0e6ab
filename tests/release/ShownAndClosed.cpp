// Starts a Windows program as Explorer would, waits for its top-level window
// "Quellmark" to be shown, closes it as a user does and checks that the
// program then ends cleanly with exit code 0. Prints the time from start to
// the shown window, and to the program's first wait for input after it
// (the window drawn).
//
// Usage: ShownAndClosed.exe PROGRAM [RUNS]

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

struct Search {
    DWORD process;
    HWND window;
};

HWND shownWindowOf(DWORD process)
{
    Search search = {process, nullptr};
    ::EnumWindows([](HWND candidate, LPARAM context) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        wchar_t caption[32] = {};
        ::GetWindowThreadProcessId(candidate, &owner);
        ::GetWindowTextW(candidate, caption, 32);
        if (owner == s.process && ::IsWindowVisible(candidate) && std::wcscmp(caption, L"Quellmark") == 0) {
            s.window = candidate;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.window;
}

struct Times {
    double shown = -1; // milliseconds; negative: failed, the reason printed
    double idle = -1;
};

Times runOnce(const std::wstring& program)
{
    using Clock = std::chrono::steady_clock;
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    const auto begin = Clock::now();
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &started)) {
        std::fprintf(stderr, "cannot start the program: error %lu\n", ::GetLastError());
        return {};
    }
    HWND window = nullptr;
    // Polling, not WaitForInputIdle: a program is idle before its window shows.
    const auto deadline = begin + std::chrono::seconds(60);
    while (!(window = shownWindowOf(started.dwProcessId)) && Clock::now() < deadline) {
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
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(started.hProcess, 30000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "the program did not end after its window was closed\n");
        ::TerminateProcess(started.hProcess, 1);
        ::WaitForSingleObject(started.hProcess, 5000);
        result.shown = -1;
    }
    DWORD exitCode = 1;
    ::GetExitCodeProcess(started.hProcess, &exitCode);
    if (result.shown >= 0 && exitCode != 0) {
        std::fprintf(stderr, "the program ended with exit code %lu\n", exitCode);
        result.shown = -1;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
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
