#include "window/ExitCountsLoader.h"

#include "platform/Platform.h"
#include "platform/TypedPath.h"

#include <exception>
#include <utility>

namespace window {

ExitCountsLoader::ExitCountsLoader(BackgroundRunner run, ExitCountsReader read, std::filesystem::path systemGeoip,
    std::function<void()> changed)
    : m_run(std::move(run))
    , m_read(read ? std::move(read) : relays::readExitCounts)
    , m_systemGeoip(std::move(systemGeoip))
    , m_changed(std::move(changed))
{
}

void ExitCountsLoader::follow(const std::string& torrcPath)
{
    ++m_generation;
    if (torrcPath != m_path) {
        m_path = torrcPath;
        show({}); // another torrc's counts would be wrong for this one
    }
    if (!m_path.empty() && !m_reading)
        startRead();
}

void ExitCountsLoader::startRead()
{
    try {
        // A relative name would be read from whatever folder the program
        // was started in: no file the user named.
        const auto torrc = platform::typedPath(m_path);
        if (!platform::isFullPath(torrc))
            return;
        m_reading = true;
        auto result = std::make_shared<relays::ExitCounts>();
        auto work = [result, torrc, geoip = m_systemGeoip, read = m_read] {
            // A reader that throws off the event thread would end the program.
            try {
                *result = read(torrc, geoip);
            } catch (...) {
                *result = relays::ExitCounts{};
                result->state = relays::ExitCounts::State::Unreadable;
            }
        };
        auto done = [alive = std::weak_ptr(m_alive), result, generation = m_generation] {
            if (const auto self = alive.lock())
                (*self)->finished(generation, std::move(*result));
        };
        if (m_run) {
            m_run(std::move(work), std::move(done));
        } else {
            work();
            done();
        }
    } catch (const std::exception&) {
        // No memory or no thread to read with: the counts are extra, and the
        // window goes on without them.
        m_reading = false;
    }
}

void ExitCountsLoader::finished(unsigned generation, relays::ExitCounts counts)
{
    m_reading = false;
    if (generation == m_generation)
        show(std::move(counts));
    else if (!m_path.empty())
        startRead();
}

void ExitCountsLoader::show(relays::ExitCounts counts)
{
    const bool nothingBefore = m_counts.state == relays::ExitCounts::State::NotFound;
    m_counts = std::move(counts);
    if (!(nothingBefore && m_counts.state == relays::ExitCounts::State::NotFound))
        m_changed();
}

} // namespace window
