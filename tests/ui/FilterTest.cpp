#include "FormFixture.h"

#include <QScrollBar>
#include <QTest>

namespace {

class Filter : public FormFixture {
protected:
    void SetUp() override { createForm(); }

    void type(const QString& text) { QTest::keyClicks(edit("filter"), text); }

    QString selected() const
    {
        const auto items = list("catalogue")->selectionModel()->selectedIndexes();
        return items.size() == 1 ? items.front().data().toString() : QString("%1 selected").arg(items.size());
    }

    bool scrolledToTop() const { return list("catalogue")->verticalScrollBar()->value() == 0; }
};

TEST_F(Filter, TypingSelectsTheFirstEntryContainingTheText)
{
    struct Case {
        QString typed;
        QString entry;
    };
    const Case cases[] = {
        {"de", "BD = Bangladesh"},
        {"ge", "AR = Argentina"},
        {"kor", "KP = North Korea"},
        {"congo", "CD = Congo"},
        {" ", "AD = Andorra"},
        {"=", "AD = Andorra"},
        {"CH", "CH = Switzerland"},
        {"ch", "CH = Switzerland"},
        {"zimbabwe", "ZW = Zimbabwe"},
    };
    for (const auto& c : cases) {
        edit("filter")->clear();
        list("catalogue")->clearSelection();
        type(c.typed);
        EXPECT_EQ(selected(), c.entry) << c.typed.toStdString();
        const QRect shown = list("catalogue")->viewport()->rect();
        EXPECT_TRUE(shown.contains(list("catalogue")->visualRect(list("catalogue")->currentIndex())))
            << c.typed.toStdString() << " is not scrolled into view";
    }
    EXPECT_TRUE(checkedEntries("catalogue").isEmpty());
    EXPECT_EQ(summaryText("checkedSummary"), "Select: 0");
}

TEST_F(Filter, NoMatchLeavesTheSelection)
{
    type("kor");
    type("xyz");
    EXPECT_EQ(edit("filter")->text(), "korxyz");
    EXPECT_EQ(selected(), "KP = North Korea");
}

TEST_F(Filter, DeletingTheLastCharacterClearsTheSelectionAndScrollsToTheTop)
{
    for (const auto key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        type("zimbabwe");
        ASSERT_FALSE(scrolledToTop());
        edit("filter")->selectAll();
        QTest::keyClick(edit("filter"), key);
        EXPECT_EQ(edit("filter")->text(), "");
        EXPECT_EQ(selected(), "0 selected");
        EXPECT_TRUE(scrolledToTop());
    }
}

TEST_F(Filter, EnterRepeatsTheSameSearch)
{
    type("de");
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        list("catalogue")->setCurrentIndex(list("catalogue")->model()->index(100, 0));
        QTest::keyClick(edit("filter"), key);
        EXPECT_EQ(selected(), "BD = Bangladesh");
    }
}

TEST_F(Filter, TextSetByTheProgramRunsNoSearch)
{
    edit("filter")->setText("kor");
    EXPECT_EQ(selected(), "0 selected");
    type("x");
    EXPECT_EQ(selected(), "0 selected") << "korx matches nothing";
    edit("filter")->setText("");
    type("a");
    EXPECT_EQ(selected(), "AD = Andorra");
}

} // namespace
