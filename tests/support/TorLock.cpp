/*
 * Takes an exclusive lock in the constructor and keeps the descriptor open until the destructor
 * gives it up. Neither platform's call waits for a lock held elsewhere.
 */
#include "support/TorLock.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/locking.h>
#include <sys/stat.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace testing_support {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const char* what)
{
    throw std::runtime_error(file.string() + ": " + what + ": " + std::strerror(errno));
}

} // namespace

#ifdef _WIN32

TorLock::TorLock(const std::filesystem::path& file)
{
    m_fd = ::_wopen(file.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (m_fd < 0)
        fail(file, "open");
    // Locks from the current position, which is 0 just after opening; the byte need not exist. A
    // throwing constructor runs no destructor, hence the close here.
    if (::_locking(m_fd, _LK_NBLCK, 1) != 0) {
        ::_close(m_fd);
        fail(file, "_locking");
    }
}

// Unlocking also works from the current position, so it must first return to the locked byte.
TorLock::~TorLock()
{
    ::_lseek(m_fd, 0, SEEK_SET);
    ::_locking(m_fd, _LK_UNLCK, 1);
    ::_close(m_fd);
}

#else

TorLock::TorLock(const std::filesystem::path& file)
{
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0)
        fail(file, "open");
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        fail(file, "flock");
    }
}

TorLock::~TorLock()
{
    ::close(m_fd);
}

#endif

} // namespace testing_support
