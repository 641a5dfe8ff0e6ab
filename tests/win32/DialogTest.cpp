// The system's own message box and open dialog, answered from another thread
// while the window waits in them.

#include "NativeWindow.h"

#include "support/Bytes.h"

#include "win32/WideText.h"

#include <commdlg.h>
#include <dlgs.h>

namespace native_test {
namespace {

class SystemDialogs : public NativeWindow {};

std::string controlText(HWND dialog, int id)
{
    wchar_t text[256] = {};
    ::GetDlgItemTextW(dialog, id, text, 256);
    return win32::utf8(text);
}

// What Start does without paths is a behaviour case; here the system's own
// message box, and the focus it gives back.
TEST_F(SystemDialogs, StartWithoutPathsShowsTheMessageBoxThenFocusesThePath)
{
    createWindow(true);
    auto shown = onDialog(readAndConfirm);
    w.click("start");
    EXPECT_EQ(shown.get(), "Missing path to: firefox.exe");
    w.pump();
    EXPECT_EQ(::GetFocus(), w.control("executable"));
}

TEST_F(SystemDialogs, OpenDialogListsOnlyTheFileItAsksForAndFillsThePath)
{
    const auto browser = dir / "firefox.exe";
    testing_support::writeBytes(browser, "MZ");
    createWindow(true);
    const std::wstring picked = browser.wstring();
    auto seen = onDialog([&](HWND dialog) {
        const std::string filter = controlText(dialog, cmb1);
        const bool readOnlyShown = ::IsWindowVisible(::GetDlgItem(dialog, chx1));
        ::SetDlgItemTextW(dialog, cmb13, picked.c_str());
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return filter + (readOnlyShown ? " with read-only box" : "");
    });
    w.click("browseExecutable");
    EXPECT_EQ(seen.get(), "firefox.exe");
    EXPECT_EQ(w.text("executable"), win32::utf8(picked));
}

TEST_F(SystemDialogs, CancelledOpenDialogLeavesThePathAlone)
{
    testing_support::writeBytes(dir / "Quellmark.ini", "[Quellmark]\r\nConf=C:\\kept\\torrc\r\n");
    createWindow(true);
    auto seen = onDialog([](HWND dialog) {
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return controlText(dialog, cmb1);
    });
    w.click("browseConfiguration");
    EXPECT_EQ(seen.get(), "torrc");
    EXPECT_EQ(w.text("configuration"), "C:\\kept\\torrc");
}

} // namespace
} // namespace native_test
