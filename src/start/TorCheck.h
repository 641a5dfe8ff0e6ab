#pragma once

#include "platform/Failure.h"
#include "start/TorReading.h"
#include "torrc/TorBrowserLayout.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Asking the Tor that Tor Browser carries how it reads torrc before and
// after Start's edit: its reading decides whether the edit is written.
namespace start {

// The Tor Browser around `torrc` when its Tor program is there; nullopt for
// a torrc elsewhere, or a Tor Browser without its Tor.
std::optional<torrc::TorBrowserLayout> torBeside(const std::filesystem::path& torrc);

// Tor's reading of `edited` (the new content, in a file of its own), after
// checking that Tor takes it, reads exactly `chosenValue` as ExitNodes and
// every other option as it reads `torrc` now. A failure says, in Tor's words
// where it has them, why the edit must not be written.
platform::Expected<std::vector<TorOption>> checkWithTor(const torrc::TorBrowserLayout& layout,
    const std::filesystem::path& torrc, const std::filesystem::path& edited, std::string_view chosenValue);

} // namespace start
