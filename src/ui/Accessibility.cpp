#include "ui/Accessibility.h"

#include "ui/EntryList.h"
#include "ui/MainWindow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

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

    bool isValid() const override { return m_view && m_row < m_view->model()->rowCount(); }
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
        state.checked = check.toInt() == Qt::Checked;
        state.checkable = check.isValid() && (entry.flags() & Qt::ItemIsUserCheckable);
        if (!QRect(m_view->mapToGlobal(QPoint(0, 0)), m_view->size()).intersects(rect()))
            state.invisible = true;
        return state;
    }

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
        m_view->model()->setData(index(), checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QAbstractItemView* view() const { return m_view; }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, 0); }

    QPointer<QAbstractItemView> m_view;
    int m_row;
};

// One of the window's check lists: its entries are the check boxes above.
class CheckListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CheckListAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}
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
        const auto* found = dynamic_cast<const EntryAccessible*>(child);
        return found && found->view() == view() && found->isValid() ? found->rowIndex() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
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
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return view()->selectionModel()->isRowSelected(row, {}); }
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rowCount() || view()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        const auto how = view()->selectionMode() == QAbstractItemView::SingleSelection ? QItemSelectionModel::ClearAndSelect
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
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // Rows came, went or were replaced: an entry known by its row may
        // now be another one.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetEntries();
    }

private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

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

    void forgetEntries()
    {
        for (const QAccessible::Id id : std::as_const(m_entries))
            QAccessible::deleteAccessibleInterface(id);
        m_entries.clear();
    }

    mutable QHash<int, QAccessible::Id> m_entries;
};

// A path or filter edit as Qt tells it, but for the runs of its text. Qt
// reports each character as a run of attributes of its own, ending where it
// begins; a screen reader that pieces the line at the caret together from
// those runs then reads it one character short. The edit's text has no
// attributes, so it is told as one run. The window's edits show their text.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        QString text = type == QAccessible::Value ? edit()->text() : QString();
        if (text.isEmpty())
            text = QAccessibleWidget::text(type);
        if (text.isEmpty() && type == QAccessible::Description)
            text = edit()->placeholderText();
        return text;
    }
    // A screen reader's change is the user's: the window hears of it as of typing.
    void setText(QAccessible::Text type, const QString& text) override
    {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
            return;
        }
        replaceText(0, characterCount(), text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = edit()->isReadOnly();
        state.editable = !edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // Text
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString text = edit()->text();
        if (offset < 0 || offset >= text.size())
            return {};
        // Measured from the caret, the one place the edit reports.
        const QFontMetrics metrics(edit()->font());
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = caret.center().x() + metrics.horizontalAdvance(text.left(offset))
                      - metrics.horizontalAdvance(text.left(edit()->cursorPosition()));
        const QRect shown(x, caret.top(), metrics.horizontalAdvance(text.mid(offset, 1)), metrics.height());
        return QRect(edit()->mapToGlobal(shown.topLeft()), shown.size());
    }
    int offsetAtPoint(const QPoint& point) const override { return edit()->cursorPositionAt(edit()->mapFromGlobal(point)); }
    void scrollToSubstring(int startIndex, int) override { edit()->setCursorPosition(startIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        if (offset < 0 || offset > characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    // An offset of -2 is the caret's.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(atCaret(offset), type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        return QAccessibleTextInterface::textAfterOffset(atCaret(offset), type, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        return QAccessibleTextInterface::textAtOffset(atCaret(offset), type, startOffset, endOffset);
    }

    // Editable text: through the edit's own editing, so that the window
    // hears of each change as of one typed.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (edit()->isReadOnly() || startOffset < 0 || startOffset > endOffset || endOffset > characterCount())
            return;
        edit()->setSelection(startOffset, endOffset - startOffset);
        if (text.isEmpty())
            edit()->del();
        else
            edit()->insert(text);
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    int atCaret(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

QAccessibleInterface* accessibleRole(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(ui::MainWindow::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (auto* list = dynamic_cast<EntryListView*>(widget))
        return new CheckListAccessible(list);
    // Only the window's own edits, which always show their text.
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (edit && className == QLatin1String("QLineEdit") && qobject_cast<ui::MainWindow*>(edit->parentWidget()))
        return new EditAccessible(edit);
    return nullptr;
}

// An edit taking the focus reports its caret and selection before Qt
// reports the focus itself; a screen reader then follows the caret silently
// and takes the focus report for old news, so the edit is never named. With
// assistive technology listening, the edit handles its focus once the focus
// has been reported.
//
// An edit losing the focus drops its selection before the next control's
// focus is reported, and a screen reader, still on the edit or not, says
// "Text unselected" as the user leaves: nothing the user did to the text.
// The selection goes without being told.
class EditFocusAfterReport : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || m_delivering || !QAccessible::isActive())
            return false;
        if (event->type() == QEvent::FocusIn) {
            selectBeforeReport(edit, static_cast<QFocusEvent*>(event)->reason());
            return focusLater(edit, static_cast<QFocusEvent*>(event)->reason());
        }
        if (event->type() == QEvent::FocusOut)
            return deselectQuietly(edit, static_cast<QFocusEvent*>(event));
        return false;
    }

private:
    bool focusLater(QLineEdit* edit, Qt::FocusReason reason)
    {
        QMetaObject::invokeMethod(
            edit,
            [this, edit, reason] {
                if (!edit->hasFocus())
                    return;
                QFocusEvent again(QEvent::FocusIn, reason);
                deliver(edit, &again);
                QAccessibleTextCursorEvent caret(edit, edit->cursorPosition());
                QAccessible::updateAccessibility(&caret);
            },
            Qt::QueuedConnection);
        return true;
    }

    // An edit reached by the keyboard selects its text; selected before the
    // focus is reported, the text is read as selected with the focus, every
    // time, and the caret it moves is told after the focus.
    void selectBeforeReport(QLineEdit* edit, Qt::FocusReason reason)
    {
        const bool byKeyboard =
            reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        if (!byKeyboard || !edit->inputMask().isEmpty() || edit->hasSelectedText())
            return;
        quietly(edit, [edit] { edit->selectAll(); });
    }

    bool deselectQuietly(QLineEdit* edit, QFocusEvent* event)
    {
        if (!edit->hasSelectedText())
            return false;
        quietly(edit, [this, edit, event] { deliver(edit, event); });
        return true;
    }

    // Runs `change` with no change of the edit's selection or caret told.
    template <typename Change>
    static void quietly(QLineEdit* edit, Change change)
    {
        s_quiet = edit;
        s_outer = QAccessible::installUpdateHandler(&tellAllButQuietSelection);
        change();
        QAccessible::installUpdateHandler(s_outer);
        s_quiet = nullptr;
    }

    static void tellAllButQuietSelection(QAccessibleEvent* event)
    {
        const auto type = event->type();
        if ((type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved) && event->object() == s_quiet)
            return;
        if (s_outer) {
            s_outer(event);
            return;
        }
        // No handler of its own: on to the platform, as if none had been put in.
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(&tellAllButQuietSelection);
    }

    void deliver(QLineEdit* edit, QFocusEvent* event)
    {
        m_delivering = true;
        QCoreApplication::sendEvent(edit, event);
        m_delivering = false;
    }

    bool m_delivering = false;
    static inline QObject* s_quiet = nullptr;
    static inline QAccessible::UpdateHandler s_outer = nullptr;
};

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRole);
        qApp->installEventFilter(new EditFocusAfterReport(qApp));
        return true;
    }();
    (void)installed;
}

Announcer::Announcer(QWidget* parent) : QWidget(parent), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("Announcer"));
    // Nothing to see or reach: it only ever holds a text.
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

Announcer* Announcer::of(QWidget* window)
{
    return window ? window->findChild<Announcer*>() : nullptr;
}

void Announcer::say(const QString& text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(window(), text);
    QAccessible::updateAccessibility(&event);
#else
    // Hidden first, so that the same text twice is shown, and read, twice.
    hide();
    m_text->setText(text);
    show();
#endif
}

void checkStatesChanged(QAbstractItemView* view, int first, int last)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    if (!table)
        return;
    QAccessible::State changed;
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
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
}
