#pragma once

#include <filesystem>

namespace testing_support {

// Holds a file's lock the way a running Tor holds `lock` in its data folder:
// the file is created or truncated, then locked with flock on POSIX and with
// a one-byte _locking at its start on Windows. Throws when the lock is taken.
class TorLock {
public:
    explicit TorLock(const std::filesystem::path& file);
    ~TorLock();
    TorLock(const TorLock&) = delete;
    TorLock& operator=(const TorLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace testing_support
