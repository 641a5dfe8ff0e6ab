#pragma once

#include <functional>

#include "platform/WindowsApi.h"

// Work off the window's thread: on the system's thread pool, with what
// follows it sent back to the window as a posted message.
namespace win32::background {

inline constexpr UINT kDoneMessage = WM_APP + 1;

// Runs `work` on the pool, then posts `done` to `window`, whose procedure
// hands the message to finish(). Throws when the pool takes no work.
// `work` keeps the contract of window::DetachedRunner: it never throws, and
// it touches only what it owns, since it may outlive the window.
void run(HWND window, std::function<void()> work, std::function<void()> done);
void finish(LPARAM carried);
// Frees what is still queued for a window that is being destroyed.
void dropPending(HWND window);

} // namespace win32::background
