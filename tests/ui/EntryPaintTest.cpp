// The lists paint entries from text laid out once; what they show must be
// the style's own painting, pixel for pixel.
#include "FormFixture.h"

#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyledItemDelegate>

#include <memory>

namespace {

// The style's painting as it comes, less the focus frame the lists leave out.
class StylePainting : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

class EntryPaint : public FormFixture {
protected:
    void SetUp() override { createForm(); }

    // Every page of the list, as painted by its own delegate and by the style.
    void expectSamePixels(QListWidget* list, const char* what)
    {
        auto* own = list->itemDelegate();
        StylePainting style;
        for (int row = 0; row < list->count(); row += 5) {
            list->scrollToItem(list->item(row), QAbstractItemView::PositionAtTop);
            const QImage ours = list->grab().toImage();
            list->setItemDelegate(&style);
            const QImage theirs = list->grab().toImage();
            list->setItemDelegate(own);
            ASSERT_EQ(ours, theirs) << what << ", from row " << row << " ("
                                    << list->item(row)->text().toStdString() << ")";
        }
    }
};

TEST_F(EntryPaint, ListsShowWhatTheStyleWouldPaint)
{
    auto* left = list("LeftListBox");
    for (const char* entry : {"AD = Andorra", "DE = Germany", "GS = South Georgia and the South Sandwich Islands"})
        clickCheck("LeftListBox", entry);
    left->setCurrentRow(7);
    expectSamePixels(left, "left list, some checked, one selected");

    click("RightButton");
    left->setFocus();
    expectSamePixels(left, "left list, focused");

    // A narrower list elides long entries; the elision must match too.
    left->resize(left->width() / 2, left->height());
    expectSamePixels(left, "narrow left list");
    expectSamePixels(list("RightListBox"), "right list");

    // Text laid out for one font, style or direction must not be reused for
    // another.
    QFont larger = left->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    left->setFont(larger);
    expectSamePixels(left, "left list in a larger font");
    left->setFont(QFont());
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(windows, nullptr);
    left->setStyle(windows.get());
    expectSamePixels(left, "left list in another style");
    left->setStyle(nullptr);
    left->setLayoutDirection(Qt::RightToLeft);
    expectSamePixels(left, "left list right to left");
}

} // namespace
