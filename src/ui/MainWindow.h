#pragma once

#include "ui/Prompts.h"

#include "window/DetachedRunner.h"
#include "window/Layout.h"
#include "window/MainForm.h"
#include "window/View.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ui {

class Announcer;
class EntryListModel;
class EntryListView;

// The Qt view of the window: it builds the controls of the layout table,
// forwards what the user does to the window layer and draws what it reports.
class MainWindow : public QWidget, private window::View {
    Q_OBJECT

public:
    // Tests give their own services and prompts; a runner left empty reads
    // Tor's files on a thread of the window's. The program uses
    // window::defaultServices() and real dialogs.
    MainWindow(window::Services services, Prompts prompts, QWidget* parent = nullptr);
    MainWindow();
    ~MainWindow() override;

    // What a close saves, for a session that ends without closing the window.
    void saveSettings();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void setTabOrder();
    void connectHandlers();
    void runInBackground(std::function<void()> work, std::function<void()> done);
    void nameControls();
    void describeByLabel(window::Summary summary);
    window::Services withRunner(window::Services services);

    // window::View
    void checksChanged(window::List list, std::size_t first, std::size_t last) override;
    void chosenEntriesChanged() override;
    void summaryChanged(window::Summary summary) override;
    void catalogueSelectionChanged(std::optional<std::size_t> row) override;
    void fieldTextSet(window::Field field) override;
    void logChanged() override;
    void focusField(window::Field field, bool selectAll) override;
    void relayCountsChanged() override;
    void announce(const std::string& text) override;
    void showMessage(const std::string& text) override;
    std::string chooseFile(const window::FileRequest& request) override;

    template <typename Widget>
    Widget* control(window::ControlId id) const;
    QLineEdit* field(window::Field field) const;
    QLabel* summaryLabel(window::Summary summary) const;
    EntryListView* listView(window::List list) const;
    EntryListModel* model(window::List list) const;

    Prompts m_prompts;
    // Reads Tor's files for the layer; a read still running when the window
    // goes is abandoned, and its result never delivered.
    window::DetachedRunner m_readers;
    window::MainForm m_form;
    EntryListModel* m_catalogueModel = nullptr;
    EntryListModel* m_chosenModel = nullptr;
    std::size_t m_logLinesShown = 0;
    // Indexed by window::ControlId.
    std::array<QWidget*, window::kControls.size()> m_controls{};
    Announcer* m_announcer = nullptr;
};

} // namespace ui
