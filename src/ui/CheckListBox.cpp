#include "ui/CheckListBox.h"

#include "ui/EntryDelegate.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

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

} // namespace

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new EntryDelegate(this));
    // Entries never change their text, so any change of an item is a check.
    connect(this, &QListWidget::itemChanged, this, &CheckListBox::announceCheckChange);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    setUniformItemSizes(true);
}

void CheckListBox::addEntries(const QStringList& texts)
{
    QStringList sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // New and present entries are both in order, so each new one goes after
    // the one before it: no sorting of the list, no search from the top.
    setSortingEnabled(false);
    int row = 0;
    for (const auto& text : sorted) {
        row = rowAfter(text, row);
        insertItem(row++, new EntryItem(text));
    }
    setSortingEnabled(true);
}

bool CheckListBox::containsEntry(const QString& text) const
{
    const int row = rowAfter(text, 0);
    return row > 0 && item(row - 1)->text().compare(text, Qt::CaseInsensitive) == 0;
}

int CheckListBox::rowAfter(const QString& text, int from) const
{
    // The entries are sorted by the same comparison, so halving finds it.
    int low = from;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (item(middle)->text().compare(text, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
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
    // checkState() converts through the meta-type system; the summary reads
    // every check after each change, so read the stored number directly.
    return item(row)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckListBox::setChecked(int row, bool checked)
{
    item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListBox::uncheckAll()
{
    // A notice per item (model, view, accessibility, our own summary) costs
    // far more than the change itself when all 248 are checked.
    int first = -1;
    int last = -1;
    {
        const QSignalBlocker quiet(model());
        for (int row = 0; row < count(); ++row) {
            if (!isChecked(row))
                continue;
            setChecked(row, false);
            first = first < 0 ? row : first;
            last = row;
        }
    }
    if (first < 0)
        return;
    // Checks do not move entries, so the list need not sort them again.
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    emit model()->dataChanged(model()->index(first, 0), model()->index(last, 0), {Qt::CheckStateRole});
    setSortingEnabled(sorting);
}

void CheckListBox::beginUpdate()
{
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void CheckListBox::endUpdate()
{
    if (--m_updateDepth > 0)
        return;
    setUpdatesEnabled(true);
    if (std::exchange(m_checkChangePending, false))
        emit checkChanged();
}

void CheckListBox::announceCheckChange()
{
    if (m_updateDepth > 0)
        m_checkChangePending = true;
    else
        emit checkChanged();
}
