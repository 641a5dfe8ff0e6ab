#pragma once

#include "platform/Failure.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Paths as the user types them in the window's two boxes.
namespace platform {

// The path a box's text names. On Linux a leading "~/" is the home folder,
// as a shell and the README write it; anything else is taken as typed.
std::filesystem::path typedPath(const std::string& text);

// Whether `path` names the same file whatever folder the program runs in.
bool isFullPath(const std::filesystem::path& path);

// What the user is told to do after a path is refused: "; choose Tor
// Browser's `pick` with the "..." button".
std::string chooseInstead(std::string_view pick);

// Why a typed path cannot name the file `pick` (torrc, the browser's
// program) before anything is opened: not a full path, or on Windows a
// device or pipe. `pick` is the name the user is told to choose.
std::optional<Failure> unusableTypedPath(const std::filesystem::path& path, std::string_view pick);

// Why a path that a file names (torrc's %include) is not opened to check
// it, on Windows: another machine's file, which opening would authenticate
// to unasked, or a device. Elsewhere, and for any other path, nothing.
// `text` is the path as the file writes it, before it is joined to a folder.
std::optional<Failure> unopenedNamedPath(std::string_view text);

} // namespace platform
