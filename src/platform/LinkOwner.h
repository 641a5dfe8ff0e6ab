#pragma once

#include "platform/FilePrimitives.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

// Whose links are followed: the rule of the read and replace policy
// (ReplaceFile.cpp), one for each system, apart so both can be tested anywhere.
namespace platform::files {

// POSIX: `owner` and `user` are user ids.
bool followsLinkOf(std::uint32_t owner, std::uint32_t user);
// Windows: `owner` and `user` are SIDs in their text form; an owner that
// could not be read is "".
bool followsLinkOf(std::string_view owner, std::string_view user);

// The rule for locate() on this system, for every caller that follows
// links: whose links are followed, and on POSIX whose folders and files no
// one else could swap or change.
bool trustsOwner(const Owner& owner);

#ifdef _WIN32
// Whether the link (or any file) at `link` has an owner whose links are followed.
bool followsLinkAt(const std::filesystem::path& link);
#endif

} // namespace platform::files
