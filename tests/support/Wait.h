#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace testing_support {

// A started program runs on its own; give it a generous while to do what
// `done` looks for.
template <typename Condition>
bool waitUntil(Condition done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Until the file can be read, not only until it exists: on Windows the
// program that renamed it into place may hold it a moment longer, and a read
// meanwhile is refused.
inline bool waitForFile(const std::filesystem::path& path,
    std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    return waitUntil([&] { return std::filesystem::exists(path) && std::ifstream(path, std::ios::binary).is_open(); },
        timeout);
}

} // namespace testing_support
