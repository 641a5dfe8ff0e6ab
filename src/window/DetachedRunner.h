#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace window {

// Runs work on threads of their own that no one joins, so that closing the
// window abandons a read that a slow or hung file holds. `post` hands `done`
// to the event thread; once the runner is gone, nothing more is posted.
//
// The contract for `work`: it must not throw (nothing off the event thread
// catches, so an escaping exception ends the program; the work handed out
// catches once and turns a failure into a result), and it touches only what
// it owns (captured by value or shared), because a read still running when
// the program exits outlives the window and everything the window held.
class DetachedRunner {
public:
    using Post = std::function<void(std::function<void()> done)>;
    explicit DetachedRunner(Post post);
    ~DetachedRunner();
    DetachedRunner(const DetachedRunner&) = delete;
    DetachedRunner& operator=(const DetachedRunner&) = delete;

    // Throws when no thread can be started.
    void run(std::function<void()> work, std::function<void()> done) const;

private:
    struct Outlet {
        std::mutex lock;
        Post post;
    };
    std::shared_ptr<Outlet> m_outlet;
};

} // namespace window
