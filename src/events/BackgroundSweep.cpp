/*
 * Runs folder sweeps on a worker thread. Callers leave an order in a one-place slot and collect
 * results later; the mutex guards slot, results and stop flag, and the condition variable wakes
 * the worker.
 */
#include "events/BackgroundSweep.h"

#include <utility>

namespace varnok {

BackgroundSweep::BackgroundSweep() : thread_([this] { run(); }) {}

BackgroundSweep::~BackgroundSweep()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundSweep::request(SweepOrder order)
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(order);
    }
    wake_.notify_one();
}

std::vector<SweepResult> BackgroundSweep::takeResults()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

void BackgroundSweep::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        if (stopping_)
            return;
        // Emptying the slot before unlocking means an order that arrives during the sweep is found
        // by the next wait.
        const SweepOrder order = *std::exchange(pending_, std::nullopt);
        lock.unlock();
        const SweepResult result = sweepFolder(order.folder, order.limits, order.oldestKept);
        lock.lock();
        if (result.files > 0)
            finished_.push_back(result);
    }
}

}  // namespace varnok
