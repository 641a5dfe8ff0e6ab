// Quellmark.exe in a folder where downloads land: a DLL left beside it under
// a system DLL's name never runs in it.

#include "support/ProgramWindow.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include "win32/Controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

namespace {

namespace fs = std::filesystem;

// Run with WINEDLLOVERRIDES=oleacc=n,b, Wine takes a planted oleacc.dll as
// Windows does: a DLL of that name in the program's folder comes first.
TEST(PlantedDll, BesideTheProgramNeverRunsWhenAnotherProgramAsksForItsControls)
{
    testing_support::TempDir dir;
    // The DLL does leave its mark when it is loaded (under a name of its own:
    // this process prefers Wine's oleacc.dll).
    fs::create_directory(dir / "control");
    fs::copy_file(QUELLMARK_PLANTED_DLL, dir / "control" / "planted.dll");
    const HMODULE loaded = ::LoadLibraryW((dir / "control" / "planted.dll").c_str());
    ASSERT_NE(loaded, nullptr);
    ::FreeLibrary(loaded);
    ASSERT_TRUE(fs::exists(dir / "control" / "planted-dll-ran"));

    const fs::path program = dir / "Quellmark.exe";
    fs::copy_file(QUELLMARK_PROGRAM, program);
    fs::copy_file(QUELLMARK_PLANTED_DLL, dir / "oleacc.dll");
    PROCESS_INFORMATION started;
    ASSERT_TRUE(testing_support::startProgram(program, dir.path(), started));
    HWND window = nullptr;
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return (window = testing_support::shownWindowOf(started.dwProcessId, win32::kWindowClass)) != nullptr; }));
    std::size_t asked = 0;
    std::size_t targetCount = 0;
    if (window) {
        std::vector<HWND> targets = {window};
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            targets.push_back(child);
        targetCount = targets.size();
        for (HWND target : targets) {
            DWORD_PTR answer = 0;
            if (::SendMessageTimeoutW(target, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT), SMTO_ABORTIFHUNG,
                    10000, &answer))
                ++asked;
        }
    }
    EXPECT_EQ(testing_support::closeAndWait(started, window), 0u);

    // The window and every control answered.
    EXPECT_GT(targetCount, 1u);
    EXPECT_EQ(asked, targetCount);
    EXPECT_FALSE(fs::exists(dir / "planted-dll-ran"));
}

} // namespace
