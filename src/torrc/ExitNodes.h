#pragma once

#include "torrc/TorrcText.h"

#include <string>
#include <vector>

namespace torrc {

// "{DE},{NL}" for the chosen entries DE and NL, in their order.
std::string exitNodeValue(const std::vector<std::string>& chosenEntries);

// Replaces the first line starting with "ExitNodes" by the exit-node line,
// or empties it when nothing is chosen; appends the line when there is none
// and something is chosen. Later such lines stay. Returns the exit-node value.
std::string editExitNodes(TorrcText& text, const std::vector<std::string>& chosenEntries);

} // namespace torrc
