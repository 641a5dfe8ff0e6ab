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

// What a user sees of the filter is asserted for both windows in the
// behaviour cases; these are the keys and calls only Qt has.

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
