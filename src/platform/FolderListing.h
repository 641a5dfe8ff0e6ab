#pragma once

#include "platform/Failure.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <vector>

// What a reader of included files needs of folders: their entries with their
// kinds, and an identity that tells one file from another whatever path
// leads to it.
namespace platform {

// What a path names, links followed: Tor's own test of an included path.
enum class PathKind { Missing, File, Folder, Other };
PathKind pathKind(const std::filesystem::path& path);

struct FolderEntry {
    std::filesystem::path name; // the name alone, dot-files included
    PathKind kind = PathKind::Other;
    bool link = false; // a symbolic link (on Windows any reparse point); `kind` is what it leads to
};

// Every entry of a folder but "." and "..", in no set order; a failure
// naming the folder when it cannot be listed.
Expected<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder);

// A file's device and inode (volume serial and file index on Windows),
// links followed.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
Expected<FileIdentity> fileIdentity(const std::filesystem::path& path);

} // namespace platform
