/*
 * Counts, per device path, the claims held in this process, in one table under one mutex. The
 * constructor waits for a path's count to fall to zero before adding its own; the destructor takes
 * it off and wakes the waiters.
 */
#include "capture/DeviceClaim.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace varnok {
namespace {

struct Claims {
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, int> holders;
};

// Never destroyed: a reader left closing at exit may still release its claim.
Claims& claims()
{
    static Claims* all = new Claims;
    return *all;
}

}  // namespace

DeviceClaim::DeviceClaim(std::string path, const std::atomic<bool>& stop, std::chrono::milliseconds limit)
    : path_(std::move(path))
{
    constexpr auto kStep = std::chrono::milliseconds(20);
    Claims& all = claims();
    std::unique_lock lock(all.mutex);
    const auto end = std::chrono::steady_clock::now() + limit;
    // Waits in short steps because setting `stop` doesn't signal the condition variable.
    while (all.holders[path_] > 0 && !stop && std::chrono::steady_clock::now() < end)
        all.released.wait_for(lock, kStep);
    // May reach 2 after a timeout or a stop, hence a count and not a flag.
    ++all.holders[path_];
}

DeviceClaim::~DeviceClaim()
{
    Claims& all = claims();
    {
        std::lock_guard lock(all.mutex);
        if (--all.holders[path_] == 0)
            all.holders.erase(path_);
    }
    // Waiters for different paths share this one condition variable, so all are woken to check
    // their own.
    all.released.notify_all();
}

}  // namespace varnok
