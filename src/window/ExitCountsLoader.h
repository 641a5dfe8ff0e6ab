#pragma once

#include "relays/ExitCounts.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace window {

// Runs `work` off the event thread, then `done` on the event thread. The
// contract for every runner: `work` never throws (the loader catches for it),
// and a `work` still running when the program ends touches only what it owns,
// so that it may be abandoned.
using BackgroundRunner = std::function<void(std::function<void()> work, std::function<void()> done)>;

// Reads and counts Tor's files for a torrc: relays::readExitCounts, unless a
// test holds the read to choose when it ends.
using ExitCountsReader = std::function<relays::ExitCounts(
    const std::filesystem::path& torrcPath, const std::filesystem::path& systemGeoip)>;

// The exit counts of the torrc the window names, read in the background so
// that the window never waits for Tor's files. One read at a time: paths
// given while one runs are coalesced into one more read of the latest.
class ExitCountsLoader {
public:
    // `changed` runs on the event thread whenever counts() changed. An empty
    // runner reads at once, on the caller's thread.
    ExitCountsLoader(BackgroundRunner run, ExitCountsReader read, std::filesystem::path systemGeoip,
        std::function<void()> changed);

    // The torrc path is now `torrcPath` (UTF-8, as typed): counts of another
    // path are dropped at once, and this one's read.
    void follow(const std::string& torrcPath);

    // Always those of the path last followed, or none.
    const relays::ExitCounts& counts() const { return m_counts; }

private:
    void startRead();
    void finished(unsigned generation, relays::ExitCounts counts);
    void show(relays::ExitCounts counts);

    BackgroundRunner m_run;
    ExitCountsReader m_read;
    std::filesystem::path m_systemGeoip;
    std::function<void()> m_changed;
    std::string m_path;
    relays::ExitCounts m_counts;
    unsigned m_generation = 0; // counts the paths followed; a read of an older one is stale
    bool m_reading = false;
    // A read that ends after the window is gone finds this expired.
    std::shared_ptr<ExitCountsLoader*> m_alive = std::make_shared<ExitCountsLoader*>(this);
};

} // namespace window
