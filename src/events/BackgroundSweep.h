#pragma once

#include "events/Retention.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnok {

// What a sweep is to do: the folder, the limits and the oldest stamp kept
// (oldestKeptStamp), all read on the caller's thread.
struct SweepOrder {
    std::string folder;
    RetentionLimits limits;
    std::string oldestKept;
};

// Sweeps (sweepFolder) on a thread of its own, so that the caller never
// waits for the disk. Construct, request, take and destroy on one thread;
// the worker owns its copy of each order and shares only the mutex-guarded
// pending order and finished results with the caller.
class BackgroundSweep {
public:
    BackgroundSweep();
    // Waits for a sweep under way, if any; a pending one is dropped.
    ~BackgroundSweep();
    BackgroundSweep(const BackgroundSweep&) = delete;
    BackgroundSweep& operator=(const BackgroundSweep&) = delete;

    // A sweep once the current one, if any, is over; orders that came
    // meanwhile make one sweep, by the latest.
    void request(SweepOrder order);
    // What each sweep finished since the last call removed, for those that
    // removed something.
    std::vector<SweepResult> takeResults();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<SweepOrder> pending_;
    std::vector<SweepResult> finished_;
    bool stopping_ = false;
    std::thread thread_;  // last: started once the rest exists
};

}  // namespace varnok
