/*
 * Draws a list entry in two passes: the style paints background, selection and check box from an
 * option without text, then the text goes on top from a kept layout. paint() fills the option from
 * the model and asks laidOut() for the layout, which is built on a miss and held in m_texts by
 * entry text. Right-to-left or empty entries bypass this and go wholly to the base class.
 */
#include "ui/EntryDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

QTextOption textOptionOf(const QStyleOptionViewItem& option)
{
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    return textOption;
}

QPalette::ColorGroup colorGroupOf(const QStyle::State state)
{
    if (!(state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

void EntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    item.state &= ~QStyle::State_HasFocus;
    if (item.direction != Qt::LeftToRight || item.text.isEmpty()) {
        // Right-to-left placing is the style's alone: it is never used here.
        QStyledItemDelegate::paint(painter, item, index);
        return;
    }
    // The reference points into m_texts, so it must be used before another laidOut() call can
    // insert.
    const LaidOutText& text = laidOut(item);

    // Background, selection and check box come from the style as always.
    QStyleOptionViewItem withoutText(item);
    // Left in place, the text would be drawn twice, once by the style and once below.
    withoutText.text.clear();
    styleOf(item)->drawControl(QStyle::CE_ItemViewItem, &withoutText, painter, item.widget);

    painter->save();
    // Must be the font the text was prepared with, or Qt lays the static text out again.
    painter->setFont(item.font);
    painter->setPen(item.palette.color(colorGroupOf(item.state),
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(item.rect, Qt::IntersectClip);
    painter->drawStaticText(QPointF(item.rect.topLeft()) + text.position, text.text);
    painter->restore();
}

// Where and how the style would draw the text: in its text rectangle less a
// margin, one line centred in height, elided when it does not fit.
const EntryDelegate::LaidOutText& EntryDelegate::laidOut(const QStyleOptionViewItem& option) const
{
    const QString fontKey = option.font.key();
    const QStyle* style = styleOf(option);
    // Rows with equal text share one layout. The item's position is not compared, as the offset is
    // kept relative to its corner and survives scrolling.
    auto found = m_texts.find(option.text);
    if (found != m_texts.end() && found->itemSize == option.rect.size() && found->fontKey == fontKey
        && found->style == style)
        return *found;

    // A frame margin of 2 gives 3 here, so a text rectangle 100 wide leaves 94 for the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget)
                               .adjusted(margin, 0, -margin, 0);
    const QTextOption textOption = textOptionOf(option);

    QTextLayout layout(option.text, option.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    layout.endLayout();
    // Manual wrapping keeps a long entry on one line, so its natural width can exceed the
    // rectangle and show that eliding is needed.
    const QString shown = line.naturalTextWidth() > textRect.width()
        ? QFontMetrics(option.font).elidedText(option.text, option.textElideMode, textRect.width())
        : option.text;
    const QRect lineRect = QStyle::alignedRect(option.direction, option.displayAlignment,
        QSize(textRect.width(), static_cast<int>(std::ceil(line.height()))), textRect);

    LaidOutText laid{option.rect.size(), fontKey, style,
        QPointF(textRect.left(), lineRect.top()) - QPointF(option.rect.topLeft()), QStaticText(shown)};
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setTextOption(textOption);
    laid.text.prepare(QTransform(), option.font);
    // Replaces a stale layout held under the same text.
    return *m_texts.insert(option.text, std::move(laid));
}
