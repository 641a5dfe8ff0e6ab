#include "ui/EntryList.h"

#include "ui/Announcer.h"
#include "ui/CheckListAccessible.h"

#include <QFocusEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QGuiApplication>
#include <QPalette>
#include <QStyledItemDelegate>

#include <algorithm>

namespace ui {
namespace {

// The style paints each entry; only the focus frame is left out, as the
// lists show checks and the filter's highlight and a frame would be noise.
class NoFocusFrame : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

EntryListModel::EntryListModel(window::MainForm& form, window::List list, QObject* parent)
    : QAbstractListModel(parent), m_form(form), m_list(list)
{
    takeChecks();
}

void EntryListModel::takeChecks()
{
    m_shownChecks.assign(m_form.count(m_list), false);
    for (std::size_t row = 0; row < m_shownChecks.size(); ++row)
        m_shownChecks[row] = m_form.checked(m_list, row);
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_form.count(m_list));
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) {
        const auto text = m_form.entry(m_list, row); // catalogue entries are ASCII
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    if (role == Qt::CheckStateRole)
        return m_form.checked(m_list, row) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole) {
        const auto tip = m_form.tooltip(m_list, row);
        return tip.empty() ? QVariant() : QString::fromUtf8(tip.data(), static_cast<qsizetype>(tip.size()));
    }
    // Drawn as disabled text, yet enabled: still checked and chosen as any.
    if (role == Qt::ForegroundRole && m_form.dimmed(m_list, row))
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    return {};
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

bool EntryListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    m_form.setChecked(m_list, static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
    return true;
}

void EntryListModel::checksChanged(std::size_t first, std::size_t last)
{
    const std::size_t end = std::min(last + 1, m_shownChecks.size());
    std::size_t row = first;
    while (row < end) {
        if (m_shownChecks[row] == m_form.checked(m_list, row)) {
            ++row;
            continue;
        }
        // Neighbouring changes go as one range.
        const std::size_t changed = row;
        for (; row < end && m_shownChecks[row] != m_form.checked(m_list, row); ++row)
            m_shownChecks[row].flip();
        emit dataChanged(index(static_cast<int>(changed)), index(static_cast<int>(row - 1)), {Qt::CheckStateRole});
    }
}

void EntryListModel::relayCountsChanged()
{
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::ToolTipRole, Qt::ForegroundRole});
}

void EntryListModel::entriesChanged()
{
    // The layer has already changed them; a reset makes the view ask anew.
    beginResetModel();
    takeChecks();
    endResetModel();
}

EntryListView::EntryListView(EntryListModel* model, QWidget* parent) : QListView(parent)
{
    setModel(model);
    setItemDelegate(new NoFocusFrame(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(model, &QAbstractItemModel::dataChanged, this, &EntryListView::checksChanged);
}

void EntryListView::checksChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles)
{
    if (roles.contains(Qt::CheckStateRole))
        checkStatesChanged(this, first.row(), last.row());
}

void EntryListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Qt tells of the current entry before it tells of the list, so a screen
    // reader would end on the list: the entry is told again after it.
    QMetaObject::invokeMethod(this, [this] { currentEntryFocused(this); }, Qt::QueuedConnection);
    // Only a list reached by Tab or a shortcut: a click picks its own entry,
    // and the window opening with focus here must not pick one for the user.
    const Qt::FocusReason reason = event->reason();
    const bool byKeyboard =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (!byKeyboard || model()->rowCount() == 0)
        return;
    QModelIndex current = currentIndex();
    if (!current.isValid())
        current = model()->index(0, 0);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    scrollTo(current);
}

void EntryListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (hasFocus()) {
        QListView::currentChanged(current, previous);
        return;
    }
    // Past the list's own report, which would claim the focus for the entry.
    QAbstractItemView::currentChanged(current, previous);
    Announcer* announcer = Announcer::of(window());
    if (announcer && current.isValid())
        announcer->say(current.data().toString());
}

void EntryListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt turns the check at the first click's release and takes the second
    // press, the double click, for nothing.
    QListView::mouseDoubleClickEvent(event);
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (event->button() != Qt::LeftButton || !index.isValid() || !onCheckBox(index, point))
        return;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool EntryListView::onCheckBox(const QModelIndex& index, const QPoint& point)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this).contains(point);
}

} // namespace ui
