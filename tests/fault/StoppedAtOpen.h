#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Some swaps fall between two system calls of one function, where no pause
// of the test's can reach: the system stops the program there instead.
namespace fault_testing {

struct TracedRun {
    std::optional<std::string> refused; // why the system would not let the run be traced
    bool acted = false; // the open was reached, and `act` ran before it
    std::optional<std::string> message; // what the run returned
};

// Runs `run(file)` as the user nobody, traced: on entering the first openat
// that opens a file named as `file` for writing, runs `act` (as root) before
// the system opens it, then lets the run go on.
TracedRun stoppedAtOpenForWrite(std::optional<std::string> (*run)(const std::filesystem::path&),
    const std::filesystem::path& file, const std::function<void()>& act);

} // namespace fault_testing
