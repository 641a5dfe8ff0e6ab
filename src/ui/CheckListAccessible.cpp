/*
 * Presents an item view to assistive technology as a list whose rows are check boxes. The list
 * makes an entry when a row is first asked for, registers it with Qt and keeps its id until the
 * rows change or the list goes. An entry holds just the view and a row number, and reads its name,
 * place and state from them at each call. The two functions at the end send check and focus
 * events, which lead back to these entries.
 */
#include "ui/CheckListAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace ui {
namespace {

// An entry of a check list, told as a check box. Qt's own entries are list
// items that can be checked, but the AT-SPI bridge of Qt 6.4 drops the
// state that says so, and a screen reader then reads an unchecked entry as
// a plain item, never saying that it can be checked.
class EntryAccessible : public QAccessibleInterface,
                        public QAccessibleTableCellInterface,
                        public QAccessibleActionInterface {
public:
    EntryAccessible(QAbstractItemView* view, int row) : m_view(view), m_row(row) {}

    // The pointer to the view turns null when the view is destroyed, so an entry still held by
    // then reports itself invalid instead of reaching into it.
    bool isValid() const override { return m_view && m_row < m_view->model()->rowCount(); }
    // No QObject stands behind an entry, so Qt cannot find or delete it through one: it lives by
    // its registered id, and the list has to remove it.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text type) const override
    {
        if (!isValid())
            return {};
        if (type == QAccessible::Name) {
            // The accessible text, where the model gives one, takes the place of the text shown.
            const QString name = index().data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? index().data(Qt::DisplayRole).toString() : name;
        }
        if (type == QAccessible::Description)
            return index().data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect answers in the viewport's coordinates, while assistive technology expects the
        // screen's. A null rectangle is passed on as it is, without a screen position.
        const QRect shown = m_view->visualRect(index());
        return shown.isNull() ? shown : QRect(m_view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::Role role() const override { return QAccessible::CheckBox; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex entry = index();
        if (m_view->selectionMode() != QAbstractItemView::NoSelection) {
            state.selectable = true;
            state.focusable = true;
            state.selected = m_view->selectionModel()->isSelected(entry);
        }
        state.focused = m_view->currentIndex() == entry;
        const QVariant check = entry.data(Qt::CheckStateRole);
        // Qt::Checked is 2, so a partial check, 1, counts as not checked. An entry without check
        // data gives an invalid variant, which reads as 0 and is not checkable either.
        state.checked = check.toInt() == Qt::Checked;
        state.checkable = check.isValid() && (entry.flags() & Qt::ItemIsUserCheckable);
        // Catches entries scrolled out of sight: with the view on screen rows 100 to 299, an entry
        // at 320 does not meet it. A null rectangle meets nothing, so it counts as invisible too.
        if (!QRect(m_view->mapToGlobal(QPoint(0, 0)), m_view->size()).intersects(rect()))
            state.invisible = true;
        return state;
    }

    // The caller turns the void pointer straight back into the interface asked for, so each cast
    // must first move to that base's part of the object; a bare `this` would point at the wrong
    // one.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return isValid() && m_view->selectionModel()->isSelected(index()); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override
    {
        if (name != toggleAction() || !isValid())
            return;
        // Through the model, as a click on the check box goes.
        const bool checked = index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Any state other than Checked, a partial check included, becomes Checked.
        m_view->model()->setData(index(), checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Lets a list tell its own entries from those of another list.
    const QAbstractItemView* view() const { return m_view; }

private:
    // Looked up afresh at each use, as a plain model index must not be kept across model changes.
    // Callers check isValid() first.
    QModelIndex index() const { return m_view->model()->index(m_row, 0); }

    QPointer<QAbstractItemView> m_view;
    int m_row;
};

// One of the window's check lists: its entries are the check boxes above.
class CheckListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CheckListAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}
    // Qt's registry holds the entries, not this object, so they would outlive the list unless
    // removed here.
    ~CheckListAccessible() override { forgetEntries(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The label above a list tells its checks or count, not what it is: a
    // screen reader would read it in place of the name.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        related.removeIf([](const auto& relation) { return relation.second & QAccessible::Label; });
        return related;
    }

    int childCount() const override { return rowCount(); }
    QAccessibleInterface* child(int index) const override { return entry(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Null, a foreign interface, another list's entry and an entry whose row is gone all give
        // -1.
        const auto* found = dynamic_cast<const EntryAccessible*>(child);
        return found && found->view() == view() && found->isValid() ? found->rowIndex() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point comes in screen coordinates, but indexAt wants the viewport's.
        const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? entry(at.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? entry(current.row()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override { return column == 0 ? entry(row) : nullptr; }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const int row : selectedRows())
            cells.append(entry(row));
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (const QModelIndex& selected : view()->selectionModel()->selectedRows())
            rows.append(selected.row());
        // The selection model makes no promise about order; sorting gives the rows from top to
        // bottom.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return view()->selectionModel()->isRowSelected(row, {}); }
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rowCount() || view()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // The selection model does not enforce the view's mode, so the old selection has to be
        // cleared here. With row 1 selected, selecting row 3 leaves only 3 in single selection,
        // and both 1 and 3 otherwise.
        const auto how = view()->selectionMode() == QAbstractItemView::SingleSelection
            ? QItemSelectionModel::ClearAndSelect
            : QItemSelectionModel::Select;
        view()->selectionModel()->select(view()->model()->index(row, 0), how);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override
    {
        if (row < 0 || row >= rowCount())
            return false;
        view()->selectionModel()->select(view()->model()->index(row, 0), QItemSelectionModel::Deselect);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // Changed data alone keeps the entries, since they hold no copy of it.
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // Rows came, went or were replaced: an entry known by its row may
        // now be another one.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetEntries();
    }

private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    // The same row gives the same interface until the entries are forgotten. A row not in the hash
    // yields id 0, which no registered interface has. Registering hands the new entry to Qt, so it
    // must be removed by id and never deleted directly.
    QAccessibleInterface* entry(int row) const
    {
        if (row < 0 || row >= rowCount())
            return nullptr;
        if (const QAccessible::Id id = m_entries.value(row))
            return QAccessible::accessibleInterface(id);
        auto* created = new EntryAccessible(view(), row);
        m_entries.insert(row, QAccessible::registerAccessibleInterface(created));
        return created;
    }

    // Pointers to entries handed out earlier are dead after this; the next request for a row makes
    // a new one.
    void forgetEntries()
    {
        for (const QAccessible::Id id : std::as_const(m_entries))
            QAccessible::deleteAccessibleInterface(id);
        m_entries.clear();
    }

    // Mutable because entries are made on demand inside const queries such as child() and
    // cellAt().
    mutable QHash<int, QAccessible::Id> m_entries;
};

} // namespace

QAccessibleInterface* checkListAccessible(QAbstractItemView* view)
{
    return new CheckListAccessible(view);
}

// Call it once the model holds the new checks, with both ends of the range included: 2 to 4 sends
// three events. Rows outside the list have no cell and are skipped.
void checkStatesChanged(QAbstractItemView* view, int first, int last)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    if (!table)
        return;
    QAccessible::State changed;
    // Marks which part of the state changed, not its new value, so it is set for an unchecked
    // entry as well; the new value comes from the entry's state().
    changed.checked = true;
    for (int row = first; row <= last; ++row) {
        if (QAccessibleInterface* cell = table->cellAt(row, 0)) {
            QAccessibleStateChangeEvent event(cell, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void currentEntryFocused(QAbstractItemView* view)
{
    const QModelIndex current = view->currentIndex();
    if (!QAccessible::isActive() || !view->hasFocus() || !current.isValid())
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    // The event names the view and a child number, which Qt resolves through the list's child().
    // The row serves as that number because the list has one column and no headers.
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
}

} // namespace ui
