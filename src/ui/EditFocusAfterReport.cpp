#include "ui/EditFocusAfterReport.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace ui {
namespace {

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
        const bool byKeyboard
            = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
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
        if ((type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved)
            && event->object() == s_quiet)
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

QObject* editFocusAfterReport(QObject* parent)
{
    return new EditFocusAfterReport(parent);
}

} // namespace ui
