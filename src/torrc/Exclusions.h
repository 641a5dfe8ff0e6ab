#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torrc {

// Tor's exclusion lists as read from torrc and its includes. Tor honours an
// exclusion over ExitNodes, so a chosen country named here is never an exit.
class Exclusions {
public:
    // Takes one option line; lines of other options are passed over.
    void read(std::string_view key, std::string_view value);

    // "Excluded by torrc: DE (ExcludeExitNodes)" for the chosen entries
    // that are excluded, in their order; empty when none is.
    std::string logLine(const std::vector<std::string>& chosenEntries) const;

    // Whether something is chosen and every chosen country is excluded:
    // then Tor has no exit to use.
    bool excludesAll(const std::vector<std::string>& chosenEntries) const;

private:
    // Upper-case country codes per option, in the order of kOptions.
    std::vector<std::vector<std::string>> m_codes = std::vector<std::vector<std::string>>(2);
};

} // namespace torrc
