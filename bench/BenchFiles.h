#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace bench {

// A folder of its own under the temporary folder, removed at exit.
std::filesystem::path scratchFolder();

// A torrc of about `bytes` bytes shaped like the ones Tor writes, with its
// ExitNodes line near the top.
std::string torrcOfSize(std::size_t bytes);

void writeFile(const std::filesystem::path& path, std::string_view bytes);

// The floor of a durable replacement: temporary file, flush, rename.
void durableWriteFloor(const std::filesystem::path& path, std::string_view bytes);
std::string readFloor(const std::filesystem::path& path);
void flushFolderFloor(const std::filesystem::path& folder);

} // namespace bench
