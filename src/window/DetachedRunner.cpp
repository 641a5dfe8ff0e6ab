/*
 * Runs work on detached threads that share the outlet with the runner, so the lock and the
 * callable inside it outlive the runner for as long as a thread needs them.
 */
#include "window/DetachedRunner.h"

#include <thread>
#include <utility>

namespace window {

DetachedRunner::DetachedRunner(Post post) : m_outlet(std::make_shared<Outlet>())
{
    m_outlet->post = std::move(post);
}

DetachedRunner::~DetachedRunner()
{
    // Waits for a post in progress. A thread that takes the lock later finds post empty and drops
    // its done.
    const std::lock_guard closed(m_outlet->lock);
    m_outlet->post = nullptr;
}

void DetachedRunner::run(std::function<void()> work, std::function<void()> done) const
{
    std::thread([outlet = m_outlet, work = std::move(work), done = std::move(done)]() mutable {
        work();
        // Held during the post as well, so the runner can't finish closing in the middle of it.
        const std::lock_guard open(outlet->lock);
        if (outlet->post)
            outlet->post(std::move(done));
    }).detach();
}

} // namespace window
