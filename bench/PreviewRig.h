#pragma once

// The real monitor window, off screen, previewing a camera: what the preview
// benchmarks time.
#include "window/MonitorWindow.h"
#include "host/QtCallPoster.h"
#include "host/QtTimerHost.h"
#include "capture/CameraCatalog.h"
#include "support/FakeDialogs.h"
#include "support/FakeOutside.h"
#include "support/ResidentMemory.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace varnok::bench {

inline double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds of the window's thread (this one) and of all the others: the
// camera's reader above all.
struct CpuSplit {
    double window = 0;
    double others = 0;
    double total() const { return window + others; }
};

inline void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct PreviewRig {
    // `firstCamera` at driver index 0, as with --camera; empty: /dev/video0.
    explicit PreviewRig(const std::string& firstCamera) : cameras(firstCamera)
    {
        form.FormCreate();
        form.FormShow();
        window.show();
        form.BitBtn5Click();
        for (int waited = 0; waited < 200 && form.state.CaptureWnd->connecting(); ++waited)
            runEventLoopFor(50);  // the camera answers on its own thread
    }
    ~PreviewRig()
    {
        if (form.state.Capturing == 1)
            form.BitBtn5Click();
    }
    // CPU seconds of the process over `ms` of the event loop.
    CpuSplit cpuSecondsOver(int ms)
    {
        const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double windowBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        runEventLoopFor(ms);
        const double window = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - windowBefore;
        return {window, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore - window};
    }
    // Times seconds of previewing into the state, with the split as
    // counters in milliseconds a second.
    void timePreview(benchmark::State& state)
    {
        runEventLoopFor(500);  // settle: first paints, caches
        CpuSplit sum;
        for (auto _ : state) {
            const CpuSplit second = cpuSecondsOver(1000);
            state.SetIterationTime(second.total());
            sum.window += second.window;
            sum.others += second.others;
        }
        const double seconds = static_cast<double>(state.iterations());
        state.counters["window_ms"] = 1000 * sum.window / seconds;
        state.counters["camera_ms"] = 1000 * sum.others / seconds;
        state.counters["resident_MiB"] = test::residentMiB();
    }

    QtTimerHost timers;
    QtCallPoster poster;
    SystemWallClock clock;
    test::FakeDialogs dialogs;
    CameraCatalog cameras;
    test::CountedActivity activity;
    test::RecordedMessenger messenger;
    TForm1 form{{timers, poster, clock, dialogs, cameras, dialogs, activity, messenger, "/tmp/"}};
    MonitorWindow window{form};
};

}  // namespace varnok::bench
