#pragma once

#include "torrc/TorrcText.h"

#include <string>
#include <vector>

namespace torrc {

// "{DE},{NL}" for the chosen entries DE and NL, in their order.
std::string exitNodeValue(const std::vector<std::string>& chosenEntries);

// Makes Tor read exactly the chosen countries as ExitNodes, and leaves every
// other option as Tor read it. The first option whose line starts with
// "ExitNodes" gets the exit-node line (or is emptied when nothing is chosen);
// when there is none and something is chosen, the line is appended. Every
// other line Tor reads as ExitNodes, and the lines the first one continued
// onto, become comments, their text kept. Returns the exit-node value.
std::string editExitNodes(TorrcText& text, const std::vector<std::string>& chosenEntries);

} // namespace torrc
