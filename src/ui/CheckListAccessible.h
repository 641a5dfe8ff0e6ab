#pragma once

class QAbstractItemView;
class QAccessibleInterface;

namespace ui {

// One of the window's check lists as assistive technology sees it: a list
// whose entries are check boxes, which Qt's own items are not told as.
QAccessibleInterface* checkListAccessible(QAbstractItemView* view);

// Tells assistive technology that rows first..last of `view` changed their
// check state.
void checkStatesChanged(QAbstractItemView* view, int first, int last);

// Tells assistive technology that the current entry of `view` has the focus,
// if the view has it.
void currentEntryFocused(QAbstractItemView* view);

} // namespace ui
