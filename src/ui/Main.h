#pragma once

#include "ui/Prompts.h"

#include "window/MainForm.h"
#include "window/View.h"

#include <QWidget>

#include <filesystem>
#include <memory>

class Announcer;
class EntryListModel;
class EntryListView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace torrc {
class Shell;
}

// The Qt view of the window: it builds the controls of the layout table,
// forwards what the user does to the window layer and draws what it reports.
class TMainForm : public QWidget, private window::View {
    Q_OBJECT

public:
    // Tests give their own settings folder, shell and prompts; the program
    // uses the executable's folder, the system's shell and real dialogs.
    explicit TMainForm(std::filesystem::path settingsFolder, std::shared_ptr<torrc::Shell> shell,
        Prompts prompts, QWidget* parent = nullptr);
    TMainForm();
    ~TMainForm() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void setTabOrder();
    void connectHandlers();
    void runInBackground(std::function<void()> work, std::function<void()> done);
    void nameControls();
    void describeByLabel(window::Label label);

    // window::View
    void checksChanged(window::ListBox list, std::size_t first, std::size_t last) override;
    void rightEntriesChanged() override;
    void labelChanged(window::Label label) override;
    void leftSelectionChanged(std::optional<std::size_t> row) override;
    void editTextSet(window::Edit edit) override;
    void logChanged() override;
    void focusEdit(window::Edit edit, bool selectAll) override;
    void relayCountsChanged() override;
    void announce(const std::string& text) override;
    void showMessage(const std::string& text) override;
    std::string chooseFile(const window::FileRequest& request) override;

    QLineEdit* lineEdit(window::Edit edit) const;
    EntryListModel* model(window::ListBox list) const;

    Prompts m_prompts;
    // Reads Tor's files for the layer; a read still running when the window
    // goes is abandoned, and its result never delivered.
    window::DetachedRunner m_readers;
    window::TMainForm m_form;
    EntryListModel* m_leftModel = nullptr;
    EntryListModel* m_rightModel = nullptr;
    std::size_t m_logLinesShown = 0;

    QLabel* SelectLabel = nullptr;
    EntryListView* LeftListBox = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QPushButton* RightButton = nullptr;
    QPushButton* LeftButton = nullptr;
    QPushButton* NoneButton = nullptr;
    QLabel* NodesLabel = nullptr;
    EntryListView* RightListBox = nullptr;
    QLabel* LogLabel = nullptr;
    QPushButton* LogButton = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    QLineEdit* ExecutableEdit = nullptr;
    QPushButton* ExecutableButton = nullptr;
    QLineEdit* ConfigurationEdit = nullptr;
    QPushButton* ConfigurationButton = nullptr;
    QPushButton* StartButton = nullptr;
    Announcer* m_announcer = nullptr;
};
