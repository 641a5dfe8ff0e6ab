// Quellmark.exe itself: started as a user starts it, its window found from
// outside, closed; and its resources read back from the file.

#include "support/Bytes.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include "win32/Controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace {

namespace fs = std::filesystem;

struct Found {
    DWORD process;
    HWND window;
};

HWND windowOfProcess(DWORD process)
{
    Found found = {process, nullptr};
    ::EnumWindows([](HWND candidate, LPARAM context) -> BOOL {
        auto& f = *reinterpret_cast<Found*>(context);
        DWORD owner = 0;
        wchar_t name[64] = {};
        ::GetWindowThreadProcessId(candidate, &owner);
        ::GetClassNameW(candidate, name, 64);
        if (owner == f.process && std::wstring_view(name) == win32::kWindowClass && ::IsWindowVisible(candidate)) {
            f.window = candidate;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

TEST(Program, StartsIntoItsWindowAndSavesItsSettingsBesideItselfOnClose)
{
    testing_support::TempDir dir;
    const fs::path program = dir / "Quellmark.exe";
    fs::copy_file(QUELLMARK_PROGRAM, program);

    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
        dir.path().c_str(), &startup, &started));
    HWND window = nullptr;
    EXPECT_TRUE(testing_support::waitUntil([&] { return (window = windowOfProcess(started.dwProcessId)) != nullptr; }));
    if (window) {
        wchar_t caption[64] = {};
        ::GetWindowTextW(window, caption, 64);
        EXPECT_EQ(std::wstring(caption), L"Quellmark");
        int controls = 0;
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ++controls;
        // The 16 of the layout table, and the empty static that carries announcements.
        EXPECT_EQ(controls, 17);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(::WaitForSingleObject(started.hProcess, 30000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(started.hProcess, &exitCode);
    if (exitCode == STILL_ACTIVE)
        ::TerminateProcess(started.hProcess, 1);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(testing_support::readBytes(dir / "Quellmark.ini"),
        "\xEF\xBB\xBF[Quellmark]\r\nExit=\r\nExec=\r\nConf=\r\n\r\n");
}

TEST(Program, CarriesItsManifestAndVersion)
{
    const std::wstring path = fs::path(QUELLMARK_PROGRAM).wstring();
    HMODULE file = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(file, nullptr);
    HRSRC found = ::FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const std::string_view manifest(
        static_cast<const char*>(::LockResource(::LoadResource(file, found))), ::SizeofResource(file, found));
    for (const std::string_view fragment : {"PerMonitorV2, PerMonitor", "true/pm",
             R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")", R"(level="asInvoker")"})
        EXPECT_NE(manifest.find(fragment), std::string_view::npos) << fragment;
    ::FreeLibrary(file);

    DWORD unused = 0;
    std::vector<char> info(::GetFileVersionInfoSizeW(path.c_str(), &unused));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    for (const auto& [key, expected] : {std::pair {L"FileDescription", L"Quellmark"},
             std::pair {L"ProductName", L"Quellmark"}, std::pair {L"FileVersion", L"0.0.1.0"},
             std::pair {L"ProductVersion", L"0.0.1.0"}}) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring name = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        ASSERT_TRUE(::VerQueryValueW(info.data(), name.c_str(), &value, &length)) << fs::path(key).string();
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), expected) << fs::path(key).string();
    }
}

} // namespace
