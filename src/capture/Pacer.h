#pragma once

#include <atomic>
#include <chrono>

namespace varnok {

// Keeps a reader thread at a stream's own pace: sleeps until a time counted
// from the first call, in short steps so that a stop request is seen soon.
class Pacer {
public:
    // False when stop was set before the time came.
    bool sleepUntil(std::chrono::microseconds sinceStart, const std::atomic<bool>& stop);

private:
    std::chrono::steady_clock::time_point start_{};
    bool started_ = false;
};

}  // namespace varnok
