// CPU time that one second of previewing a USB camera costs, over the V4L2
// camera double: 640 x 480 raw YUYV next to 1280 x 720 Motion-JPEG, both at
// 30 frames a second, read by FFmpeg, converted, and painted scaled into the
// panel of the real window (off screen) at preview rate 30. The double's copy
// of each frame into its buffer is counted too (a kernel driver's is not).
#include "app/MonitorWindow.h"
#include "app/QtTimerHost.h"
#include "capture/CameraCatalog.h"
#include "support/FakeDialogs.h"
#include "support/FakeOutside.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace {

using namespace varnok;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// /dev/video0 is the camera double for the whole run.
void useCameraDouble()
{
    const std::string settings = "/tmp/varnok-bench-camera-" + std::to_string(getpid()) + ".conf";
    std::ofstream(settings) << "device=/dev/video0\n";
    setenv("VARNOK_CAMERA_DOUBLE", settings.c_str(), 1);
}

void PreviewUsbCameraOneSecond(benchmark::State& state, FrameSize size)
{
    QtTimerHost timers;
    SystemWallClock clock;
    test::FakeDialogs dialogs;
    CameraCatalog cameras;
    test::CountedActivity activity;
    test::RecordedMessenger messenger;
    TForm1 form({timers, clock, dialogs, cameras, dialogs, activity, messenger, "/tmp/"});
    MonitorWindow window(form);
    form.FormCreate();
    form.FormShow();
    window.show();
    form.BitBtn5Click();
    dialogs.sizeAnswer = size;
    form.BitBtn3Click();
    if (form.state.Capturing != 1 || form.state.VideoFormat.bmiHeader.biWidth != size.width) {
        state.SkipWithError("the camera double did not connect at that size");
        return;
    }
    state.SetLabel(form.state.CaptureWnd->streamFormat() + " F/s");
    runEventLoopFor(500);  // settle: first paints, caches
    for (auto _ : state) {
        const double before = processCpuSeconds();
        runEventLoopFor(1000);
        state.SetIterationTime(processCpuSeconds() - before);
    }
    form.BitBtn5Click();
}
BENCHMARK_CAPTURE(PreviewUsbCameraOneSecond, yuyv_640x480, FrameSize{640, 480})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreviewUsbCameraOneSecond, mjpeg_1280x720, FrameSize{1280, 720})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useCameraDouble();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
