/*
 * Opens the driver's window on the temporary folder and turns the driver's std::string answers,
 * read as UTF-8, into QStrings, so that a test can compare them with Qt literals.
 */
#include "QtWindowFixture.h"

#include <QTest>

namespace {

QStringList qTexts(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const auto& text : texts)
        list.append(QString::fromStdString(text));
    return list;
}

} // namespace

ui::MainWindow& QtWindowFixture::showWindow()
{
    shell = std::make_shared<testing_support::RecordingShell>(std::make_shared<start::SystemShell>());
    driver.open(dir.path(), {shell});
    return *driver.window();
}

int QtWindowFixture::rowOf(const char* listName, const QString& entry) const
{
    // indexOf gives the first match, so of two equal entries the upper row is returned.
    return static_cast<int>(entries(listName).indexOf(entry));
}

QStringList QtWindowFixture::entries(const char* listName) const
{
    return qTexts(driver.entries(listName));
}

QStringList QtWindowFixture::checkedEntries(const char* listName) const
{
    return qTexts(driver.checkedEntries(listName));
}

QStringList QtWindowFixture::logLines() const
{
    return qTexts(driver.logLines());
}
