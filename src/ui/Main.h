#pragma once

#include "ui/Prompts.h"

#include <QLocale>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <memory>

class CheckListBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace torrc {
class Shell;
}

// The one window. All state of a run lives in its controls; every action is
// one of its handlers.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Tests give their own settings folder, shell and prompts; the program
    // uses the executable's folder, the system's shell and real dialogs.
    explicit TMainForm(std::filesystem::path settingsFolder, std::shared_ptr<torrc::Shell> shell,
        Prompts prompts, QWidget* parent = nullptr);
    TMainForm();
    ~TMainForm() override;

public slots:
    void FormCreate();
    void FormClose();
    void StartButtonClick();
    void ExecutableButtonClick();
    void ConfigurationButtonClick();
    void LogButtonClick();
    void LogMemoChange();
    void LeftListBoxChangeCheck();
    void RightButtonClick();
    void LeftButtonClick();
    void NoneButtonClick();
    void FilterEditTyping();
    void FilterEditKeyDown(int key);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void setTabOrder();
    void connectHandlers();
    void browse(QLineEdit* target, const QString& folder, const QString& fileName);
    void updateNodesLabel();
    void runFilterSearch();

    std::filesystem::path m_settingsFolder;
    std::shared_ptr<torrc::Shell> m_shell;
    Prompts m_prompts;
    QLocale m_casingLocale;
    QStringList m_codes;
    QStringList m_loweredEntries;

    QLabel* SelectLabel = nullptr;
    CheckListBox* LeftListBox = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QPushButton* RightButton = nullptr;
    QPushButton* LeftButton = nullptr;
    QPushButton* NoneButton = nullptr;
    QLabel* NodesLabel = nullptr;
    CheckListBox* RightListBox = nullptr;
    QLabel* LogLabel = nullptr;
    QPushButton* LogButton = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    QLineEdit* ExecutableEdit = nullptr;
    QPushButton* ExecutableButton = nullptr;
    QLineEdit* ConfigurationEdit = nullptr;
    QPushButton* ConfigurationButton = nullptr;
    QPushButton* StartButton = nullptr;
};
