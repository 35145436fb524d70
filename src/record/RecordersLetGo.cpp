/*
 * Finishes abandoned recorders on detached threads and counts them, so that a program about to end
 * can wait for them.
 */
#include "record/RecordersLetGo.h"

#include "controls/ThreadCount.h"

#include <thread>

namespace varnok {
namespace {

ThreadCount& finishing()
{
    // Never deleted, so a thread still finishing while the program exits has a valid counter.
    static ThreadCount* threads = new ThreadCount;
    return *threads;
}

}  // namespace

void finishInBackground(std::unique_ptr<CompressedRecorder> recorder)
{
    if (!recorder)
        return;
    recorder->finish();  // the camera it reads may close once this returns
    // Counted before the thread starts, so a waiter cannot miss it.
    finishing().started();
    std::thread([recorder = std::move(recorder)]() mutable {
        pthread_setname_np(pthread_self(), "varnok-finish");
        recorder.reset();
        finishing().ended();
    }).detach();
}

bool waitForRecordersLetGo(std::chrono::milliseconds limit)
{
    return finishing().waitUntilNone(limit);
}

}  // namespace varnok
