#pragma once

#include "platform/Failure.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Starting another program: one implementation per platform
// (Launch_posix.cpp, Launch_win.cpp).
namespace platform {

// A window of the system's own kind (a HWND on Windows), or 0 for none.
using NativeWindow = std::uintptr_t;

// Why `path` cannot be started as the browser, where the system can tell
// before anything else is done: not a full path, a folder, a file that is
// missing or not a program (on Windows anything but an .exe, on Linux a file
// the user may not execute or the system cannot run), or a name holding
// control characters that would hide what it is.
std::optional<Failure> unfitBrowser(const std::filesystem::path& path);

// The words before the reason a browser did not start: the name of the
// program that is there ("Failed to execute start-tor-browser: "), and on
// Windows always "Failed to execute firefox.exe: ".
std::string launchFailurePrefix(const std::filesystem::path& path);

// Starts the program `path` names, as a program and never through a file
// association, in its own folder, without waiting for it. The path is never
// interpreted as a command line and must pass unfitBrowser. `owner` is the
// window that asks, for what the system shows about it.
std::optional<Failure> openWithShell(const std::filesystem::path& path, NativeWindow owner = 0);

} // namespace platform
