#pragma once

#include <QMetaObject>

namespace ui {

// What the window tells assistive technology beyond what its widgets do.

// Gives the main window (of class `window`) the role of a frame, not a plain
// pane, and the announcer its notification role; tells the lists' entries
// as check boxes and the window's edits' text as one run; makes an edit tell
// of its focus before its caret and leave without telling its selection
// dropped. Safe to call more than once.
void installAccessibility(const QMetaObject& window);

} // namespace ui
