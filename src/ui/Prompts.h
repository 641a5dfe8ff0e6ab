#pragma once

#include "window/View.h"

#include <QString>

#include <functional>

class QWidget;

namespace ui {

// The window asks the user through these, so that tests can answer instead.
struct Prompts {
    // The chosen file, or an empty text when the user cancelled.
    std::function<QString(QWidget* parent, const window::FileRequest& request)> chooseFile;
    // A modal message with an OK button.
    std::function<void(QWidget* parent, const QString& text)> showMessage;

    // The system's dialogs.
    static Prompts standard();
};

} // namespace ui
