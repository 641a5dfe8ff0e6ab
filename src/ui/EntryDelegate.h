#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// Paints list entries exactly as the style does, but lays out each entry's
// text once and keeps it: the style shapes the text anew, several times, on
// every paint, which made repainting two full lists most of a command's
// cost. The focus frame is left out; the lists show checks and the filter's
// highlight, and a frame on top of them would only add noise.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct LaidOutText {
        // What it was laid out for: a change of any of them lays it out anew.
        QSize itemSize;
        QString fontKey;
        const QStyle* style = nullptr;

        QPointF position;  // of the text, from the item's top left
        QStaticText text;  // elided where the style would elide it
    };

    const LaidOutText& laidOut(const QStyleOptionViewItem& option) const;

    mutable QHash<QString, LaidOutText> m_texts;
};
