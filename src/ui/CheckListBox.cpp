#include "ui/CheckListBox.h"

#include <QStyledItemDelegate>

namespace {

// Qt sorts by a locale-aware comparison; entries here sort by plain
// case-insensitive text, which keeps country entries in code order.
class EntryItem : public QListWidgetItem {
public:
    explicit EntryItem(const QString& text) : QListWidgetItem(text)
    {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setCheckState(Qt::Unchecked);
    }

    bool operator<(const QListWidgetItem& other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// The lists show checks and the filter's highlight; a focus frame on top of
// them would only add noise.
class NoFocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

} // namespace

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new NoFocusFrameDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    setUniformItemSizes(true);
}

void CheckListBox::addEntry(const QString& text)
{
    addItem(new EntryItem(text));
}

bool CheckListBox::containsEntry(const QString& text) const
{
    return !findItems(text, Qt::MatchFixedString).isEmpty();
}

QStringList CheckListBox::entries() const
{
    QStringList texts;
    texts.reserve(count());
    for (int row = 0; row < count(); ++row)
        texts.append(item(row)->text());
    return texts;
}

bool CheckListBox::isChecked(int row) const
{
    return item(row)->checkState() == Qt::Checked;
}

void CheckListBox::setChecked(int row, bool checked)
{
    item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListBox::beginUpdate()
{
    setUpdatesEnabled(false);
}

void CheckListBox::endUpdate()
{
    setUpdatesEnabled(true);
}
