#pragma once

#include "relays/ExitCounts.h"

#include <string>
#include <string_view>
#include <vector>

// What the windows and Start show of the exit counts. `entry` is a catalogue
// entry ("PN = Pitcairn") or a bare code; only its code counts.
namespace relays {

// "12 exit relays in Tor's consensus of 2026-12-15 10:00 UTC", "1 exit relay
// in ...", "No exit relay in ..."; the note "Tor's consensus could not be
// read" when unreadable; empty when nothing was found.
std::string entryTooltip(const ExitCounts& counts, std::string_view entry);

// Drawn dimmed (still choosable): counted, and none.
bool hasNoExit(const ExitCounts& counts, std::string_view entry);

// What Start adds after its usual log line, and the message it shows before
// going on. Both empty unless counted; the log line only when some chosen
// country has no exit relay, the message only when none of them has one.
struct StartNotice {
    std::string logLine;
    std::string message;
};

StartNotice startNotice(const ExitCounts& counts, const std::vector<std::string>& chosenEntries);

} // namespace relays
