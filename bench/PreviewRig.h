#pragma once

// The real monitor window, off screen, previewing a camera: what the preview
// benchmarks time.
#include "app/MonitorWindow.h"
#include "app/QtTimerHost.h"
#include "capture/CameraCatalog.h"
#include "support/FakeDialogs.h"
#include "support/FakeOutside.h"

#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <string>

namespace varnok::bench {

inline double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
    }
    ~PreviewRig()
    {
        if (form.state.Capturing == 1)
            form.BitBtn5Click();
    }
    // CPU seconds of the whole process over `ms` of the event loop.
    double cpuSecondsOver(int ms)
    {
        const double before = processCpuSeconds();
        runEventLoopFor(ms);
        return processCpuSeconds() - before;
    }

    QtTimerHost timers;
    SystemWallClock clock;
    test::FakeDialogs dialogs;
    CameraCatalog cameras;
    test::CountedActivity activity;
    test::RecordedMessenger messenger;
    TForm1 form{{timers, clock, dialogs, cameras, dialogs, activity, messenger, "/tmp/"}};
    MonitorWindow window{form};
};

}  // namespace varnok::bench
