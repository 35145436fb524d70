#include "record/RecordersLetGo.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace varnok {
namespace {

// Never destroyed: a thread left inside a stalled disk may end after the
// program's statics.
struct Finishing {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

Finishing& finishing()
{
    static Finishing* threads = new Finishing;
    return *threads;
}

}  // namespace

void finishInBackground(std::unique_ptr<CompressedRecorder> recorder)
{
    if (!recorder)
        return;
    recorder->finish();  // the camera it reads may close once this returns
    Finishing& threads = finishing();
    {
        std::lock_guard lock(threads.mutex);
        ++threads.running;
    }
    std::thread([recorder = std::move(recorder), &threads]() mutable {
        pthread_setname_np(pthread_self(), "varnok-finish");
        recorder.reset();
        {
            std::lock_guard lock(threads.mutex);
            --threads.running;
        }
        threads.ended.notify_all();
    }).detach();
}

bool waitForRecordersLetGo(std::chrono::milliseconds limit)
{
    Finishing& threads = finishing();
    std::unique_lock lock(threads.mutex);
    return threads.ended.wait_for(lock, limit, [&] { return threads.running == 0; });
}

}  // namespace varnok
