#pragma once

namespace ui {

class MainWindow;

// A shut-down or log-out sends SIGTERM or SIGHUP, a terminal SIGINT: each
// closes `window` as the user would, so its settings are saved, and ends the
// program. The handler only writes a byte to a pipe; the event loop does the
// rest. The session manager's request to save its clients' data saves them.
void closeAtSessionEnd(MainWindow& window);

} // namespace ui
