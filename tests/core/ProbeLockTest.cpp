/*
 * Asks platform::probeLock about lock paths in different states and checks both the answer and
 * that the folder is unchanged. The first test sets up one state per row in a fresh folder; the
 * second follows a single lock through being held, let go and taken again. A separate process
 * holds the lock, and it must report that it has it before the probe is made.
 */
#include "platform/Platform.h"

#include "LockHeldElsewhere.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using platform::LockState;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// Whatever the answer, the probe leaves the folder as it found it: no lock
// file made, none truncated.
TEST(ProbeLock, TellsFreeHeldAndUnknownApartAndChangesNothing)
{
    enum class Lock { Missing, MissingFolder, Free, Folder, Fifo, HeldElsewhere };
    struct Case {
        const char* name;
        Lock lock;
        LockState expected;
    };
    const Case cases[] = {
        {"no lock file", Lock::Missing, LockState::Free},
        {"no data folder", Lock::MissingFolder, LockState::Free},
        {"a lock file nobody holds", Lock::Free, LockState::Free},
        {"a folder in the lock's place", Lock::Folder, LockState::Unknown},
#ifndef _WIN32
        // Opened without O_NONBLOCK, a FIFO would hang the probe.
        {"a FIFO in the lock's place", Lock::Fifo, LockState::Unknown},
#endif
        {"a lock another process holds", Lock::HeldElsewhere, LockState::Held},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::path lock = dir / "lock";
        // Declared after `dir`, so it is destroyed first: the holder goes before the folder does,
        // also when an ASSERT returns early.
        std::optional<LockHeldElsewhere> holder;
        switch (c.lock) {
        case Lock::Missing:
            break;
        case Lock::MissingFolder:
            lock = dir / "Tor" / "lock";
            break;
        case Lock::Free:
            // Some content, so that a truncated file would show in the comparison below.
            writeBytes(lock, "left by an earlier run\n");
            break;
        case Lock::Folder:
            fs::create_directory(lock);
            break;
        case Lock::Fifo:
#ifndef _WIN32
            ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0) << c.name;
#endif
            break;
        case Lock::HeldElsewhere:
            holder.emplace(lock);
            ASSERT_TRUE(holder->held) << c.name;
            break;
        }
        // Taken after the set-up, so that a lock file the holder made counts as there before the
        // probe.
        const std::string before = dir.listing();
        // Regular files alone are read: opening the FIFO to read it would block.
        const std::string bytes = fs::is_regular_file(lock) ? readBytes(lock) : "";

        EXPECT_EQ(platform::probeLock(lock), c.expected) << c.name;

        EXPECT_EQ(dir.listing(), before) << c.name;
        if (fs::is_regular_file(lock)) {
            EXPECT_EQ(readBytes(lock), bytes) << c.name;
        }
    }
}

// The probe takes the lock for a moment only: were it kept, the second probe
// would see it held, and Tor could not start.
TEST(ProbeLock, ReleasesWhatItTakesAndSeesALockGoWithItsHolder)
{
    TempDir dir;
    const auto lock = dir / "lock";
    LockHeldElsewhere holder(lock);
    ASSERT_TRUE(holder.held);
    EXPECT_EQ(platform::probeLock(lock), LockState::Held);
    holder.release();
    // The file outlives its holder, so the Free below has to come from the lock itself and not
    // from a missing file.
    ASSERT_TRUE(fs::exists(lock));
    EXPECT_EQ(platform::probeLock(lock), LockState::Free);
    EXPECT_EQ(platform::probeLock(lock), LockState::Free);
    LockHeldElsewhere again(lock);
    EXPECT_TRUE(again.held) << "the probe kept the lock";
}

} // namespace
