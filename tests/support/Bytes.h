#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

// A fixture file from tests/data, byte for byte.
std::string fixture(std::string_view relativePath);

// Bytes as hex pairs, so a failed comparison shows exactly what differs.
std::string hex(std::string_view bytes);

// Owned copies of views, to compare with or to pass on as strings.
std::vector<std::string> strings(const std::vector<std::string_view>& views);

} // namespace testing_support
