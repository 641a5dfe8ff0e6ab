/*
 * Hooks the program into Qt's accessibility: a factory chooses the interface for the window, its
 * announcer, its check lists and its edits, and an application-wide event filter handles edit
 * focus. Null from the factory leaves a widget to Qt.
 */
#include "ui/Accessibility.h"

#include "ui/Announcer.h"
#include "ui/CheckListAccessible.h"
#include "ui/EditAccessible.h"
#include "ui/EditFocusAfterReport.h"
#include "ui/EntryList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>

namespace ui {
namespace {

// The window's class: only its own edits are told as one run.
const QMetaObject* s_window = nullptr;

// Qt asks with the object's own class name first, then with each base class's, so a subclass is
// matched too.
QAccessibleInterface* accessibleRole(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(s_window->className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (auto* list = dynamic_cast<EntryListView*>(widget))
        return checkListAccessible(list);
    // Only the window's own edits, which always show their text.
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (edit && className == QLatin1String("QLineEdit") && s_window->cast(edit->parentWidget()))
        return editAccessible(edit);
    return nullptr;
}

} // namespace

void installAccessibility(const QMetaObject& window)
{
    // Runs once, and needs the application object to exist; a later call with another class
    // changes nothing. `s_window` is set first because the factory uses it unchecked.
    static const bool installed = [&window] {
        s_window = &window;
        QAccessible::installFactory(accessibleRole);
        qApp->installEventFilter(editFocusAfterReport(qApp));
        return true;
    }();
    (void)installed;
}

} // namespace ui
