#pragma once

#include "platform/Failure.h"

#include <filesystem>
#include <string_view>

// What the system tells of a file to be started as the browser, one
// implementation per system (Launch_posix.cpp, Launch_win.cpp). What is
// refused, and in which words, is decided once, in Launch.cpp.
namespace platform::launch {

// The file the user is asked to pick with the "..." button.
#ifdef _WIN32
inline constexpr std::string_view kPick = "firefox.exe";
#else
inline constexpr std::string_view kPick = "start-tor-browser";
#endif

// What the file is, links followed; a failure in the system's words where
// the system cannot tell, or could tell now that it would not run it.
enum class Found { Program, Folder, NotProgram };
Expected<Found> examine(const std::filesystem::path& path);

} // namespace platform::launch
