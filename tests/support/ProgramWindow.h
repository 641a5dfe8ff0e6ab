#pragma once

// A Windows program started as Explorer starts it, its window found and
// closed from outside, as a user meets it. Header only: the release check
// compiles its probe on its own, without the test libraries.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// The process's shown top-level window of this class; any class for "".
inline HWND shownWindowOf(DWORD process, std::wstring_view windowClass = {})
{
    struct Search {
        DWORD process;
        std::wstring_view windowClass;
        HWND window;
    } search = {process, windowClass, nullptr};
    ::EnumWindows([](HWND candidate, LPARAM context) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        wchar_t name[64] = {};
        ::GetWindowThreadProcessId(candidate, &owner);
        ::GetClassNameW(candidate, name, 64);
        if (owner == s.process && ::IsWindowVisible(candidate)
            && (s.windowClass.empty() || std::wstring_view(name) == s.windowClass)) {
            s.window = candidate;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.window;
}

// Starts the program in `folder` (its own when empty); false when Windows
// refused, with the reason in GetLastError.
inline bool startProgram(const std::filesystem::path& program, const std::filesystem::path& folder,
    PROCESS_INFORMATION& started)
{
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    started = {};
    return ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
        folder.empty() ? nullptr : folder.c_str(), &startup, &started);
}

// Closes the window as a user does (none: only waits) and gives the exit
// code; STILL_ACTIVE when the program had to be ended after 30 s.
inline DWORD closeAndWait(PROCESS_INFORMATION& started, HWND window)
{
    if (window)
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD exitCode = STILL_ACTIVE;
    if (::WaitForSingleObject(started.hProcess, 30000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(started.hProcess, &exitCode);
    else {
        ::TerminateProcess(started.hProcess, 1);
        ::WaitForSingleObject(started.hProcess, 5000);
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return exitCode;
}

} // namespace testing_support
