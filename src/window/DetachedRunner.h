#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace window {

// Runs work on threads of their own that no one joins, so that closing the
// window abandons a read that a slow or hung file holds. `post` hands `done`
// to the event thread; once the runner is gone, nothing more is posted.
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
