#pragma once

#include <QWidget>

class QLabel;

namespace ui {

// Says a text through the screen reader without showing anything. Before Qt
// 6.8 there is no announcement event: an invisible notification, holding the
// text in a label and shown, is read out instead. It has no name of its own,
// so that a screen reader takes the label's text for braille too.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    // The announcer of a window, if it has one.
    static Announcer* of(QWidget* window);

    void say(const QString& text);

private:
    QLabel* m_text = nullptr;
};

} // namespace ui
