#pragma once

#include "window/View.h"

#include <functional>
#include <string>

#include "platform/WindowsApi.h"

// The window asks the user through these, so that tests can answer instead.
namespace win32 {

struct Prompts {
    // A modal message with an OK button.
    std::function<void(HWND owner, const std::string& text)> showMessage;
    // The chosen file, or an empty text when the user cancelled.
    std::function<std::string(HWND owner, const window::FileRequest& request)> chooseFile;

    // The system's message box and open dialog.
    static Prompts system();
};

} // namespace win32
