#pragma once

#include "support/Bytes.h"

#include <filesystem>

namespace behaviour {

// A real program that leaves "started" beside itself when it runs: the
// browser of the cases.
inline std::filesystem::path makeMarkingBrowser(const std::filesystem::path& folder)
{
#ifdef _WIN32
    const auto program = folder / "firefox.exe";
    std::filesystem::copy_file(QUELLMARK_START_MARKER, program);
#else
    const auto program = folder / "start-tor-browser";
    testing_support::writeBytes(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
#endif
    return program;
}

} // namespace behaviour
