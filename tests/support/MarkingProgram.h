#pragma once

#include "support/Bytes.h"

#include <filesystem>

namespace testing_support {

// A real program at `program` that leaves "started" beside itself when it
// runs. On Windows it is a copy of the start-marker program, which the test
// target names in QUELLMARK_START_MARKER.
inline std::filesystem::path makeMarkingProgram(const std::filesystem::path& program)
{
    std::filesystem::create_directories(program.parent_path());
#ifdef _WIN32
    std::filesystem::copy_file(QUELLMARK_START_MARKER, program);
#else
    writeBytes(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
#endif
    return program;
}

// The browser of the window's cases, under the name a user's would have.
inline std::filesystem::path makeMarkingBrowser(const std::filesystem::path& folder)
{
#ifdef _WIN32
    return makeMarkingProgram(folder / "firefox.exe");
#else
    return makeMarkingProgram(folder / "start-tor-browser");
#endif
}

} // namespace testing_support
