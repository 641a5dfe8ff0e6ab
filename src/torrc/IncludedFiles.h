#pragma once

#include "platform/Failure.h"
#include "torrc/Exclusions.h"
#include "torrc/TorrcOptions.h"
#include "torrc/TorrcText.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace torrc {

// Bounds on one walk through torrc's includes, far beyond any Tor Browser's.
struct IncludeLimits {
    std::size_t files = 1000; // files read, counted each time
    std::uint64_t fileSize = std::uint64_t(16) << 20; // bytes of one file
    std::uint64_t totalSize = std::uint64_t(64) << 20; // bytes of all, counted each time
};

// Calls `visit` for each option Tor reads from torrc and from the files its
// `%include` lines pull in (after an optional '+' or '/'), in the order Tor
// reads them; `included` tells the two apart. As Tor's include reads them:
// an unescaped '*' or '?' makes the path a pattern, which may have '*', '?'
// and '[...]' in any part, matches dot-files only where its part starts
// with a dot, and matches in sorted order; a folder stands for its files
// not starting with a dot, sorted by name; a relative path is taken from
// `workingFolder`, Tor's. A UTF-16 file includes nothing, as Tor reads
// none.
//
// Stops at the first include that cannot or may not be read, at an include
// deeper than Tor reads (a file including itself is one), and at a walk
// beyond `limits`: a failure naming the include. `visit` returning false
// stops the walk without one.
// `mayOpen`, where given, is asked for each include's path (joined to the
// working folder) before anything there is opened; one it refuses stops the
// walk with a failure.
using OptionVisit = std::function<bool(const std::filesystem::path& file, const OptionLine& option, bool included)>;
using PathRule = std::function<bool(const std::filesystem::path& path)>;
std::optional<platform::Failure> forEachOptionWithIncludes(const std::filesystem::path& torrcPath,
    const TorrcText& text, const std::optional<std::filesystem::path>& workingFolder, const OptionVisit& visit,
    const IncludeLimits& limits = {}, const PathRule& mayOpen = {});

// What Tor reads beyond the exit-node line of torrc, whose working folder is
// the Browser folder of the Tor Browser it is in: a failure when an include
// fails, or when an included file, which Start never edits, sets ExitNodes
// (the first such line is named); else the exclusions.
platform::Expected<Exclusions> readAroundExitNodes(const std::filesystem::path& torrcPath, const TorrcText& text);

} // namespace torrc
