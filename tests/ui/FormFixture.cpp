/*
 * Passes the fixture's calls on to a window driver and turns the standard strings it returns into
 * QStrings. createForm comes first, as it makes the recording shell and opens the window the other
 * calls read.
 */
#include "FormFixture.h"

#include "support/Bytes.h"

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

ui::MainWindow& FormFixture::createForm()
{
    shell = std::make_shared<testing_support::RecordingShell>(std::make_shared<start::SystemShell>());
    driver.open(dir.path(), {shell});
    return *driver.window();
}

int FormFixture::rowOf(const char* listName, const QString& entry) const
{
    // An exact, case-sensitive match; indexOf gives -1 for an entry the list lacks.
    return static_cast<int>(entries(listName).indexOf(entry));
}

QStringList FormFixture::entries(const char* listName) const
{
    return qTexts(driver.entries(listName));
}

QStringList FormFixture::checkedEntries(const char* listName) const
{
    return qTexts(driver.checkedEntries(listName));
}

QStringList FormFixture::logLines() const
{
    return qTexts(driver.logLines());
}

std::filesystem::path FormFixture::makeBrowser(const std::filesystem::path& marker) const
{
    const auto program = dir / "start-tor-browser";
    testing_support::writeBytes(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    // Without the execute bit the script could not be started as a program.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}
