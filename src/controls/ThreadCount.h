#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace varnok {

// How many threads of one kind, let go of so that nobody waits for them (a
// device, a disk or a peer that may not answer), are still running, so that
// a program about to end can wait for them a bounded time. Any thread may
// call it. Kept in a static that is never destroyed: a thread left inside a
// blocked call may end after the program's statics.
class ThreadCount {
public:
    void started()
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    void ended()
    {
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        changed_.notify_all();
    }
    // False when some still ran after `limit`.
    bool waitUntilNone(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
};

}  // namespace varnok
