/*
 * Runs queued file writes one at a time on a detached thread and hands their outcomes back to the
 * asking thread. ask() appends to the queue, run() takes from its front and records each result,
 * and deliver() calls the callbacks. The mutex guards all the shared state, and one condition
 * serves both the worker and waitUntilDone().
 */
#include "host/BackgroundWrites.h"

#include <thread>
#include <utility>

namespace varnok {

struct BackgroundWrites::Queue {
    struct Asked {
        Write write;
        Told told;
    };
    struct Done {
        Told told;
        bool written;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Asked> asked;
    std::vector<Done> done;
    bool writing = false;
    bool ending = false;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return ending || !asked.empty(); });
            // Ending alone does not stop the loop: writes still queued are carried out first.
            if (asked.empty())
                return;
            Asked next = std::move(asked.front());
            asked.pop_front();
            writing = true;
            // The lock is dropped during the write, so a slow disk does not block ask() or
            // deliver().
            lock.unlock();
            const bool written = next.write();
            lock.lock();
            writing = false;
            done.push_back({std::move(next.told), written});
            changed.notify_all();
        }
    }
};

BackgroundWrites::BackgroundWrites() : queue_(std::make_shared<Queue>())
{
    // The thread holds its own reference, so the queue outlives this object while writes remain.
    std::thread([queue = queue_] { queue->run(); }).detach();
}

BackgroundWrites::~BackgroundWrites()
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->ending = true;
    }
    queue_->changed.notify_all();
}

void BackgroundWrites::ask(Write write, Told told)
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->asked.push_back({std::move(write), std::move(told)});
    }
    queue_->changed.notify_all();
}

void BackgroundWrites::deliver()
{
    std::vector<Queue::Done> done;
    {
        std::lock_guard lock(queue_->mutex);
        // Swapping the list out lets callbacks run unlocked, so one may call ask() without
        // deadlock.
        done.swap(queue_->done);
    }
    for (Queue::Done& write : done)
        write.told(write.written);
}

bool BackgroundWrites::waitUntilDone(std::chrono::milliseconds limit)
{
    std::unique_lock lock(queue_->mutex);
    // A write in progress has already left the queue, so an empty queue alone would not prove it
    // done.
    return queue_->changed.wait_for(lock, limit, [this] { return queue_->asked.empty() && !queue_->writing; });
}

}  // namespace varnok
