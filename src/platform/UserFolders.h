#pragma once

#include <filesystem>

// The user's own folders, as the system names them, where programs are
// unpacked or installed. One implementation per platform.
namespace platform {

struct UserFolders {
    std::filesystem::path home; // POSIX: HOME
    std::filesystem::path desktop; // Windows: the desktop's folder
    std::filesystem::path localAppData; // Windows: %LOCALAPPDATA%
    std::filesystem::path programFiles; // Windows: %ProgramFiles%
};

// Empty paths for the folders the system does not name.
UserFolders userFolders();

// Whether every symbolic link met on the way to `path`, the links that
// links lead through included, belongs to the running user or to root. A
// link another user may change could lead anywhere. Windows: always true.
bool linksTrusted(const std::filesystem::path& path);

} // namespace platform
