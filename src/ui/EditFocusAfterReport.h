#pragma once

class QObject;

namespace ui {

// An application-wide event filter that has an edit tell of its focus
// before its caret, and leave without telling its selection dropped, while
// assistive technology listens.
QObject* editFocusAfterReport(QObject* parent);

} // namespace ui
