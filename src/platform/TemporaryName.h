#pragma once

#include <filesystem>

// The name of a temporary file beside a target: "torrc.quellmark-Ab3xY9.tmp".
// It says whose it is and for which file, so that one left by a crash is
// found and removed at the next write, and nothing else ever is.
namespace platform {

std::filesystem::path temporaryNameFor(const std::filesystem::path& targetName);

// True only for a name temporaryNameFor(targetName) may give.
bool isTemporaryNameOf(const std::filesystem::path& name, const std::filesystem::path& targetName);

} // namespace platform
