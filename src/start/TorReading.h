#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What Tor's own reading of torrc says, from what it prints: the options of
// `--dump-config short` and the complaints of `--verify-config`.
namespace start {

struct TorOption {
    std::string name;
    std::string value;
    bool operator==(const TorOption&) const = default;
};

// The option lines of a dump, in Tor's order.
std::vector<TorOption> parseDump(std::string_view dump);

// The value Tor gives `name` in a dump (its lines joined by commas), empty
// when it gives none.
std::string dumpedValue(const std::vector<TorOption>& options, std::string_view name);

// Why Tor refuses a file, in its own words: the warning that comes before
// its error (the error itself only points back at it), without time stamp
// and level; its first error where no warning says why; empty for none.
std::string refusalOf(std::string_view verifyOutput);

// Whether Tor's reading after the edit is what the edit means: exactly the
// chosen ExitNodes (`chosenValue`, empty for none) and every other option as
// before. `before` is empty when Tor refused the old file, so there is no
// reading to keep. Empty when it is; else why not, for a person.
std::string judgeEdit(const std::optional<std::vector<TorOption>>& before, const std::vector<TorOption>& after,
    std::string_view chosenValue);

} // namespace start
