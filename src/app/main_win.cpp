#include "win32/MainWindow.h"
#include "win32/SystemFunctions.h"
#include "win32/WideText.h"

#include "window/Layout.h"

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    // Before any window or dialog exists: they load DLLs by name.
    win32::loadDllsFromSystemFolderOnly();
    try {
        win32::MainWindow window;
        window.show(show);
        return win32::runUntilClosed(window);
    } catch (const std::exception& failure) {
        // Only the window's creation throws; the handlers report their own failures.
        ::MessageBoxW(nullptr, win32::wide(failure.what()).c_str(), win32::wide(window::kCaption).c_str(),
            MB_OK | MB_ICONERROR);
        return 1;
    }
}
