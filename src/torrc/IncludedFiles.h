#pragma once

#include "torrc/TorrcOptions.h"
#include "torrc/TorrcText.h"

#include <filesystem>
#include <functional>

namespace torrc {

// Calls `visit` for each option Tor reads from torrc and from the files its
// `%include` lines pull in, in the order Tor reads them; `included` tells
// the two apart. An include names a file, a folder (its files not starting
// with '.', by name) or a pattern with '*' or '?' in its last part; a
// relative one is taken from torrc's folder. A file that cannot be read is
// passed over: Tor would refuse to start with it, whatever Start does.
using OptionVisit = std::function<void(const std::filesystem::path& file, const OptionLine& option, bool included)>;
void forEachOption(const std::filesystem::path& torrcPath, const TorrcText& text, const OptionVisit& visit);

} // namespace torrc
