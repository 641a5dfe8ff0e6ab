#pragma once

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

#include <deque>
#include <memory>
#include <vector>

// A real window on a temporary settings folder, with the system's shell and
// with dialogs answered by the test.
class FormFixture : public testing::Test {
protected:
    testing_support::TempDir dir;
    // The system's shell, with each request written down.
    std::shared_ptr<testing_support::RecordingShell> shell;
    std::unique_ptr<ui::MainWindow> form;

    std::deque<QString> fileAnswers;     // next answers of the file dialog; "" = cancel
    std::vector<FileRequest> fileRequests;
    QStringList messages;

    // Creates and shows the window; open runs now.
    ui::MainWindow& createForm();
    // Closes the window as the user would; close runs now.
    void closeForm();

    template <typename T>
    T* find(const char* name) const
    {
        auto* control = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QAbstractItemView* list(const char* name) const { return find<QAbstractItemView>(name); }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    QString summaryText(const char* name) const { return find<QLabel>(name)->text(); }
    // Replaces the edit's text as the user does: select all, then insert.
    void enterText(const char* editName, const QString& text) const;
    void click(const char* buttonName) const;
    // Clicks the check box of the entry, as the user would.
    void clickCheck(const char* listName, const QString& entry) const;
    int count(const char* listName) const;
    int rowOf(const char* listName, const QString& entry) const; // -1 when absent
    QStringList entries(const char* listName) const;
    QStringList checkedEntries(const char* listName) const;
    QStringList logLines() const;

    // A small program that leaves `marker` when it runs, as the browser.
    std::filesystem::path makeBrowser(const std::filesystem::path& marker) const;
};
