#pragma once

#include "relays/ExitCounts.h"
#include "window/ExitCountsLoader.h"

#include <filesystem>
#include <functional>
#include <utility>

namespace behaviour {

// The program's reader of Tor's files, after `gate` on the reading thread;
// none (the window's own) without a gate.
inline window::ExitCountsReader gatedExitCountReader(std::function<void()> gate)
{
    if (!gate)
        return {};
    return [gate = std::move(gate)](const std::filesystem::path& torrc, const std::filesystem::path& geoip) {
        gate();
        return relays::readExitCounts(torrc, geoip);
    };
}

} // namespace behaviour
