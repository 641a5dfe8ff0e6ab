#include "FormFixture.h"

#include "support/Bytes.h"

#include "torrc/StartCommand.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

ui::MainWindow& FormFixture::createForm()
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
    shell = std::make_shared<testing_support::RecordingShell>(std::make_shared<torrc::SystemShell>());
    form = std::make_unique<ui::MainWindow>(dir.path(), shell, prompts);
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

void FormFixture::enterText(const char* editName, const QString& text) const
{
    QLineEdit* box = edit(editName);
    box->selectAll();
    box->insert(text);
}

void FormFixture::clickCheck(const char* listName, const QString& entry) const
{
    QAbstractItemView* box = list(listName);
    const int row = rowOf(listName, entry);
    ASSERT_GE(row, 0) << entry.toStdString();
    const QModelIndex index = box->model()->index(row, 0);
    box->scrollTo(index);
    const QRect rect = box->visualRect(index);
    // The check box sits at the start of the row, indented by the item margin.
    const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
    const int margin = box->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, box) + 1;
    const QPoint point(rect.left() + margin + indicator / 2, rect.center().y());
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

int FormFixture::count(const char* listName) const
{
    return list(listName)->model()->rowCount();
}

int FormFixture::rowOf(const char* listName, const QString& entry) const
{
    const QStringList texts = entries(listName);
    return static_cast<int>(texts.indexOf(entry));
}

QStringList FormFixture::entries(const char* listName) const
{
    QStringList texts;
    const auto* model = list(listName)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

QStringList FormFixture::checkedEntries(const char* listName) const
{
    QStringList texts;
    const auto* model = list(listName)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            texts.append(model->index(row, 0).data().toString());
    }
    return texts;
}

QStringList FormFixture::logLines() const
{
    const QString text = find<QPlainTextEdit>("log")->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

std::filesystem::path FormFixture::makeBrowser(const std::filesystem::path& marker) const
{
    const auto program = dir / "start-tor-browser";
    testing_support::writeBytes(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}
