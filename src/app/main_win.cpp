#include "win32/MainWindow.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    win32::MainWindow window({}, win32::Prompts::system());
    window.show(show);
    return win32::runUntilClosed(window);
}
