// CPU time that one second of previewing the demo camera costs: the demo
// scene at 30 frames a second, 640 x 480, painted scaled into the 320 x 240
// panel of the real window (off screen) at preview rate 30.
#include "app/MonitorWindow.h"
#include "app/QtTimerHost.h"
#include "capture/CameraCatalog.h"
#include "support/FakeDialogs.h"
#include "support/FakeOutside.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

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

void PreviewDemoCameraOneSecond(benchmark::State& state)
{
    QtTimerHost timers;
    SystemWallClock clock;
    test::FakeDialogs dialogs;
    CameraCatalog cameras(CameraCatalog::kDemo);
    test::CountedActivity activity;
    test::RecordedMessenger messenger;
    TForm1 form({timers, clock, dialogs, cameras, dialogs, activity, messenger, "/tmp/"});
    MonitorWindow window(form);
    form.FormCreate();
    form.FormShow();
    window.show();
    form.BitBtn5Click();
    if (form.state.Capturing != 1) {
        state.SkipWithError("the demo camera did not connect");
        return;
    }
    runEventLoopFor(500);  // settle: first paints, caches
    for (auto _ : state) {
        const double before = processCpuSeconds();
        runEventLoopFor(1000);
        state.SetIterationTime(processCpuSeconds() - before);
    }
    form.BitBtn5Click();
}
BENCHMARK(PreviewDemoCameraOneSecond)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
