// Quellmark.exe itself: started as a user starts it, its window found from
// outside, closed; and its resources read back from the file.

#include "support/Bytes.h"
#include "support/ProgramWindow.h"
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

// Runs on a copy in a folder of its own, because the program writes Quellmark.ini beside itself.
// No settings are put there first, so the bytes compared at the end are what a first run leaves.
TEST(Program, StartsIntoItsWindowAndSavesItsSettingsBesideItselfOnClose)
{
    testing_support::TempDir dir;
    const fs::path program = dir / "Quellmark.exe";
    fs::copy_file(QUELLMARK_PROGRAM, program);

    PROCESS_INFORMATION started;
    ASSERT_TRUE(testing_support::startProgram(program, dir.path(), started));
    HWND window = nullptr;
    // The lambda stores each poll's answer in window, so the handle found outlives the wait.
    // EXPECT lets the test go on after a timeout: the checks on the window are skipped, but
    // closeAndWait still gets the started process.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return (window = testing_support::shownWindowOf(started.dwProcessId, win32::kWindowClass)) != nullptr; }));
    if (window) {
        wchar_t caption[64] = {};
        ::GetWindowTextW(window, caption, 64);
        EXPECT_EQ(std::wstring(caption), L"Quellmark");
        int controls = 0;
        // Walks the direct children only; a window nested inside a control, such as a list's
        // header, does not count.
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ++controls;
        // The 16 of the layout table, and the empty static that carries announcements.
        EXPECT_EQ(controls, 17);
    }
    EXPECT_EQ(testing_support::closeAndWait(started, window), 0u);
    EXPECT_EQ(testing_support::readBytes(dir / "Quellmark.ini"),
        "\xEF\xBB\xBF[Quellmark]\r\nExit=\r\nExec=\r\nConf=\r\n\r\n");
}

TEST(Program, CarriesItsManifestAndVersion)
{
    const std::wstring path = fs::path(QUELLMARK_PROGRAM).wstring();
    // Mapped as data, the program's resources can be read without running any of its code.
    HMODULE file = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(file, nullptr);
    HRSRC found = ::FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    // A view into the mapped file, with its size given because a resource has no terminating null;
    // FreeLibrary must come after the last search.
    const std::string_view manifest(
        static_cast<const char*>(::LockResource(::LoadResource(file, found))), ::SizeofResource(file, found));
    for (const std::string_view fragment : {"PerMonitorV2, PerMonitor", "true/pm",
             R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")", R"(level="asInvoker")"})
        EXPECT_NE(manifest.find(fragment), std::string_view::npos) << fragment;
    ::FreeLibrary(file);

    DWORD unused = 0;
    // The size is 0 when the file has no version resource, which the next line catches.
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
        // value points into info, so there is nothing to free.
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), expected) << fs::path(key).string();
    }
}

} // namespace
