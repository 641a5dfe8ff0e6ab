#include "QtWindowFixture.h"

#include <QTest>

namespace {

class Filter : public QtWindowFixture {
protected:
    void SetUp() override { showWindow(); }

    void type(const QString& text) { QTest::keyClicks(edit("filter"), text); }

    QString selected() const
    {
        const auto items = list("catalogue")->selectionModel()->selectedIndexes();
        return items.size() == 1 ? items.front().data().toString() : QString("%1 selected").arg(items.size());
    }
};

// What a user sees of the filter is asserted for both windows in the
// behaviour cases; these are the keys and calls only Qt has.

// Return is a behaviour case; the keypad's Enter is a key of its own in Qt.
TEST_F(Filter, KeypadEnterRepeatsTheSameSearch)
{
    type("de");
    list("catalogue")->setCurrentIndex(list("catalogue")->model()->index(100, 0));
    QTest::keyClick(edit("filter"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(selected(), "BD = Bangladesh");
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
