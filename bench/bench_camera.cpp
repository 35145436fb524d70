// CPU time that one second of previewing a camera costs, painted scaled into
// the panel of the real window (off screen) at preview rate 30, the window's
// thread and the others (the camera's reader) apart, and the process's
// resident memory: a USB camera over the V4L2 camera double, 640 x 480 raw
// YUYV next to 1280 x 720 Motion-JPEG, both at 30 frames a second (the
// double's copy of each frame into its buffer is counted too; a kernel
// driver's is not), and Motion-JPEG files of both sizes played as cameras.
#include "PreviewRig.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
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
    rig.timePreview(state);
}
BENCHMARK_CAPTURE(PreviewUsbCameraOneSecond, yuyv_640x480, FrameSize{640, 480})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreviewUsbCameraOneSecond, mjpeg_1280x720, FrameSize{1280, 720})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A Motion-JPEG file of the test picture, played in real time as a camera.
void PreviewMotionJpegFileOneSecond(benchmark::State& state, FrameSize size)
{
    const std::string dimensions = std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string file = "/tmp/varnok-bench-camera-" + std::to_string(getpid()) + "-" + dimensions + ".avi";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + dimensions +
                                ":rate=30 -t 20 -c:v mjpeg -q:v 5 " + file;
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    {
        bench::PreviewRig rig(file);
        if (rig.form.state.Capturing != 1)
            state.SkipWithError("the file did not connect");
        else
            rig.timePreview(state);
    }
    std::remove(file.c_str());
}
BENCHMARK_CAPTURE(PreviewMotionJpegFileOneSecond, mjpeg_640x480, FrameSize{640, 480})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreviewMotionJpegFileOneSecond, mjpeg_1280x720, FrameSize{1280, 720})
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
