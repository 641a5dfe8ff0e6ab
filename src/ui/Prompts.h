#pragma once

#include <QString>

#include <functional>

class QWidget;

// The window asks the user through these, so that tests can answer instead.
struct FileRequest {
    QString title;
    QString folder;
    QString fileName; // the only name the dialog lists
};

struct Prompts {
    // The chosen file, or an empty text when the user cancelled.
    std::function<QString(QWidget* parent, const FileRequest& request)> chooseFile;
    // A modal message with an OK button.
    std::function<void(QWidget* parent, const QString& text)> showMessage;

    // The system's dialogs.
    static Prompts standard();
};
