#pragma once

#include "platform/Failure.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// What the platform layer accepts as a file to read or replace, alike on
// every system: the two implementations report these in the same words.
namespace platform::rules {

// Far beyond any real torrc or settings file (a few KiB), and still small
// enough to hold in memory: a larger or endless file is refused, not read.
inline constexpr std::uint64_t kMaxFileSize = std::uint64_t(1) << 30;

// The system would end the name at the NUL and so use another file.
inline bool holdsNul(const std::filesystem::path& path)
{
    return path.native().find(std::filesystem::path::value_type(0)) != std::filesystem::path::string_type::npos;
}

inline Failure nulInPath()
{
    return Failure{"the path holds a NUL character, which no file name can hold"};
}

// `kind` says what it is instead, for example "a named pipe".
inline Failure notRegular(const std::string& path, std::string_view kind)
{
    return Failure{isolated(path) + ": not a regular file (" + std::string(kind) + ")"};
}

inline Failure tooLarge(const std::string& path, std::uint64_t maxSize = kMaxFileSize)
{
    constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
    const bool inGiB = maxSize % (kMiB << 10) == 0;
    const std::string limit = inGiB ? std::to_string(maxSize >> 30) + " GiB" : std::to_string(maxSize / kMiB) + " MiB";
    return Failure{isolated(path) + ": the file is too large (more than " + limit + ")"};
}

} // namespace platform::rules
