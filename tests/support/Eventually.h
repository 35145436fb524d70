#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace varnok::test {

// Polls `condition` until it holds or `limit` of real time passed: for work
// done beside the test (threads, programs), however loaded the machine is.
// The limit only ends a hang; nothing is measured against it.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace varnok::test
