#pragma once

#include "QtDriver.h"

#include "ui/MainWindow.h"

#include "support/RecordingShell.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A real Qt window on a temporary settings folder, with the system's shell
// and with dialogs answered by the test, driven by the behaviour cases' driver.
class QtWindowFixture : public testing::Test {
protected:
    // The driver's window, reached as a pointer; reset() lets it go without
    // being closed.
    class WindowHandle {
    public:
        explicit WindowHandle(qt_test::QtDriver& driver) : m_driver(driver) {}
        ui::MainWindow* get() const { return m_driver.window(); }
        ui::MainWindow* operator->() const { return m_driver.window(); }
        void reset() { m_driver.discard(); }

    private:
        qt_test::QtDriver& m_driver;
    };

    testing_support::TempDir dir;
    // Acting on the window changes it, not the fixture.
    mutable qt_test::QtDriver driver;
    // The system's shell, with each request written down; new with each window.
    std::shared_ptr<testing_support::RecordingShell> shell;
    WindowHandle mainWindow{driver};

    QStringList& messages = driver.messages();

    // Creates and shows the window; open runs now.
    ui::MainWindow& showWindow();
    // Closes the window as the user would; close runs now.
    void closeWindow() { driver.close(); }

    template <typename T>
    T* find(const char* name) const
    {
        auto* control = mainWindow->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QAbstractItemView* list(const char* name) const { return find<QAbstractItemView>(name); }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    QString summaryText(const char* name) const { return find<QLabel>(name)->text(); }
    // Replaces the edit's text as the user does: select all, then insert.
    void enterText(const char* editName, const QString& text) const { driver.replaceText(editName, text); }
    void click(const char* buttonName) const { driver.click(buttonName); }
    // Clicks the check box of the entry, as the user would.
    void clickCheck(const char* listName, const QString& entry) const
    {
        driver.clickCheck(listName, entry.toStdString());
    }
    int count(const char* listName) const { return list(listName)->model()->rowCount(); }
    int rowOf(const char* listName, const QString& entry) const; // -1 when absent
    QStringList entries(const char* listName) const;
    QStringList checkedEntries(const char* listName) const;
    QStringList logLines() const;
};
