#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace varnok {

// Writes files on a thread of its own, one after the other in the order
// asked, so that a disk that stalls holds nobody; what each came to is told
// on the asking thread, by deliver(). Ask, deliver and destroy on one
// thread. The writes share nothing with it but what they captured; one still
// under way when this is destroyed goes on alone.
class BackgroundWrites {
public:
    // Runs on the writing thread: true when the file was written.
    using Write = std::function<bool()>;
    // Runs on the asking thread, in deliver(), with the write's outcome.
    using Told = std::function<void(bool written)>;

    BackgroundWrites();
    ~BackgroundWrites();
    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    void ask(Write write, Told told);
    // Tells the outcome of each write done since the last call.
    void deliver();
    // For a program about to end: waits until every write asked is done;
    // false when some still was not after `limit`. Delivers nothing.
    bool waitUntilDone(std::chrono::milliseconds limit);

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

}  // namespace varnok
