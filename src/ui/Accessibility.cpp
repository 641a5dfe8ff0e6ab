#include "ui/Accessibility.h"

#include "ui/MainWindow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

QAccessibleInterface* accessibleRole(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(ui::MainWindow::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

// An edit taking the focus reports its caret and selection before Qt
// reports the focus itself; a screen reader then follows the caret silently
// and takes the focus report for old news, so the edit is never named. With
// assistive technology listening, the edit handles its focus once the focus
// has been reported.
class EditFocusAfterReport : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || event->type() != QEvent::FocusIn || m_delivering || !QAccessible::isActive())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        QMetaObject::invokeMethod(
            edit,
            [this, edit, reason] {
                if (!edit->hasFocus())
                    return;
                QFocusEvent again(QEvent::FocusIn, reason);
                m_delivering = true;
                QCoreApplication::sendEvent(edit, &again);
                m_delivering = false;
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    bool m_delivering = false;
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
