#pragma once

#include <QWidget>

class QAbstractItemView;
class QLabel;

// What the window tells assistive technology beyond what its widgets do.

// Gives the main window the role of a frame, not a plain pane, and the
// announcer its notification role; tells the lists' entries as check boxes
// and the edits' text as one run; makes an edit tell of its focus before
// its caret and leave without telling its selection dropped. Safe to call
// more than once.
void installAccessibility();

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

// Tells assistive technology that rows first..last of `view` changed their
// check state.
void checkStatesChanged(QAbstractItemView* view, int first, int last);

// Tells assistive technology that the current entry of `view` has the focus,
// if the view has it.
void currentEntryFocused(QAbstractItemView* view);
