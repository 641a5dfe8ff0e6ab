#pragma once

#include <QWidget>

class QAbstractItemView;

// What the window tells assistive technology beyond what its widgets do.

// Gives the main window the role of a frame, not a plain pane, and the
// announcer its notification role. Safe to call more than once.
void installAccessibleRoles();

// Says a text through the screen reader without showing anything. Before Qt
// 6.8 there is no announcement event: an invisible notification, named with
// the text and shown, is read out instead.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    void say(const QString& text);
};

// Tells assistive technology that rows first..last of `view` changed their
// check state.
void checkStatesChanged(QAbstractItemView* view, int first, int last);
