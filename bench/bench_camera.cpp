// CPU time that one second of previewing a USB camera costs, over the V4L2
// camera double: 640 x 480 raw YUYV next to 1280 x 720 Motion-JPEG, both at
// 30 frames a second, read by FFmpeg, converted, and painted scaled into the
// panel of the real window (off screen) at preview rate 30. The double's copy
// of each frame into its buffer is counted too (a kernel driver's is not).
#include "PreviewRig.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

using namespace varnok;

// /dev/video0 is the camera double for the whole run.
void useCameraDouble()
{
    const std::string settings = "/tmp/varnok-bench-camera-" + std::to_string(getpid()) + ".conf";
    std::ofstream(settings) << "device=/dev/video0\n";
    setenv("VARNOK_CAMERA_DOUBLE", settings.c_str(), 1);
}

void PreviewUsbCameraOneSecond(benchmark::State& state, FrameSize size)
{
    bench::PreviewRig rig("");
    rig.dialogs.sizeAnswer = size;
    rig.form.BitBtn3Click();
    if (rig.form.state.Capturing != 1 || rig.form.state.VideoFormat.bmiHeader.biWidth != size.width) {
        state.SkipWithError("the camera double did not connect at that size");
        return;
    }
    state.SetLabel(rig.form.state.CaptureWnd->streamFormat() + " F/s");
    bench::runEventLoopFor(500);  // settle: first paints, caches
    for (auto _ : state)
        state.SetIterationTime(rig.cpuSecondsOver(1000));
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
