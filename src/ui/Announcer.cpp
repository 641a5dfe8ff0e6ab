#include "ui/Announcer.h"

#include <QAccessible>
#include <QLabel>

namespace ui {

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

} // namespace ui
