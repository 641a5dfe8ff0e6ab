#pragma once

#include "platform/Platform.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

// Another process holding a lock file as a running Tor does, from its
// construction until release() or its end.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::filesystem::path& lock)
        : m_holder(QUELLMARK_HOLD_LOCK, {platform::utf8FromPath(lock), platform::utf8FromPath(m_signals / "held")})
    {
        held = testing_support::waitForFile(m_signals / "held");
        EXPECT_TRUE(held) << "the lock holder did not take " << lock.string();
    }

    // Ends the holder and waits until it is gone, with its lock.
    void release()
    {
        m_holder.terminate();
        m_holder.wait();
    }

    bool held = false;

private:
    testing_support::TempDir m_signals;
    testing_support::ChildProcess m_holder;
};
