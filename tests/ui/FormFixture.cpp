#include "FormFixture.h"

#include "support/Bytes.h"

#include "torrc/StartCommand.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

TMainForm& FormFixture::createForm()
{
    Prompts prompts;
    prompts.chooseFile = [this](QWidget*, const FileRequest& request) {
        fileRequests.push_back(request);
        if (fileAnswers.empty())
            return QString();
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    };
    prompts.showMessage = [this](QWidget*, const QString& text) { messages.append(text); };
    form = std::make_unique<TMainForm>(dir.path(), std::make_shared<torrc::SystemShell>(), prompts);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return *form;
}

void FormFixture::closeForm()
{
    form->close();
}

void FormFixture::click(const char* buttonName) const
{
    QTest::mouseClick(find<QPushButton>(buttonName), Qt::LeftButton);
}

void FormFixture::clickCheck(const char* listName, const QString& entry) const
{
    QListWidget* box = list(listName);
    const auto found = box->findItems(entry, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << entry.toStdString();
    box->scrollToItem(found.front());
    const QRect row = box->visualItemRect(found.front());
    // The check box sits at the start of the row, indented by the item margin.
    const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
    const int margin = box->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, box) + 1;
    const QPoint point(row.left() + margin + indicator / 2, row.center().y());
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

QStringList FormFixture::entries(const char* listName) const
{
    QStringList texts;
    QListWidget* box = list(listName);
    for (int row = 0; row < box->count(); ++row)
        texts.append(box->item(row)->text());
    return texts;
}

QStringList FormFixture::checkedEntries(const char* listName) const
{
    QStringList texts;
    QListWidget* box = list(listName);
    for (int row = 0; row < box->count(); ++row) {
        if (box->item(row)->checkState() == Qt::Checked)
            texts.append(box->item(row)->text());
    }
    return texts;
}

QStringList FormFixture::logLines() const
{
    const QString text = find<QPlainTextEdit>("LogMemo")->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

std::filesystem::path FormFixture::makeBrowser(const std::filesystem::path& marker) const
{
    const auto program = dir / "start-tor-browser";
    testing_support::writeBytes(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}
