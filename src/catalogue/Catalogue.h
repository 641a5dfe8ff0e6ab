#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The fixed list of countries a user may choose exit nodes from. Each entry
// reads "DE = Germany"; only its first two characters ever reach a file.
namespace catalogue {

inline constexpr std::size_t kEntryCount = 248;

const std::array<std::string_view, kEntryCount>& entries();

// The code is taken by position, never parsed from the separator or name.
std::string_view countryCode(std::string_view entry);

// First entry whose code equals `code` exactly (case-sensitive).
std::optional<std::string_view> entryForCode(std::string_view code);

} // namespace catalogue
