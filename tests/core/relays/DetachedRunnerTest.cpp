#include "window/DetachedRunner.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace {

// What a read hands back reaches the event thread through `post`.
TEST(DetachedRunner, PostsWhatFollowsTheWork)
{
    std::promise<std::function<void()>> posted;
    window::DetachedRunner runner([&](std::function<void()> done) { posted.set_value(std::move(done)); });
    bool worked = false;
    bool finished = false;
    runner.run([&] { worked = true; }, [&] { finished = worked; });
    auto future = posted.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    future.get()();
    EXPECT_TRUE(finished);
}

// A read held by a file that never answers: the runner goes without waiting
// for it (were it to wait, the test would never end), and once the read
// ends, nothing is posted to the window that is gone.
TEST(DetachedRunner, GoesWithoutWaitingAndPostsNothingAfterwards)
{
    std::atomic<bool> posted = false;
    std::promise<void> answer;
    auto fileAnswers = answer.get_future().share();
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> running = held;
    {
        window::DetachedRunner runner([&](std::function<void()>) { posted = true; });
        runner.run([fileAnswers, held = std::move(held)] { fileAnswers.wait(); }, [] {});
    }
    answer.set_value();
    // The thread holds the work, and what it captured, until it has ended.
    ASSERT_TRUE(testing_support::waitUntil([&] { return running.expired(); }));
    EXPECT_FALSE(posted);
}

} // namespace
