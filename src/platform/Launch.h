#pragma once

#include "platform/Failure.h"

#include <cstdint>
#include <filesystem>
#include <optional>

// Starting another program: one implementation per platform
// (Launch_posix.cpp, Launch_win.cpp).
namespace platform {

// A window of the system's own kind (a HWND on Windows), or 0 for none.
using NativeWindow = std::uintptr_t;

// Asks the system to open (start) a file, without waiting for it. The path
// is never interpreted as a command line. Where the system shows something
// about it, `owner` is its parent window.
std::optional<Failure> openWithShell(const std::filesystem::path& path, NativeWindow owner = 0);

} // namespace platform
