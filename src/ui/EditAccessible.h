#pragma once

class QAccessibleInterface;
class QLineEdit;

namespace ui {

// A path or filter edit whose text is told as one run; for the window's own
// edits, which always show their text.
QAccessibleInterface* editAccessible(QLineEdit* edit);

} // namespace ui
