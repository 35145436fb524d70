// CPU time that one second of previewing the demo camera costs: the demo
// scene at 30 frames a second, 640 x 480, painted scaled into the 320 x 240
// panel of the real window (off screen) at preview rate 30.
#include "PreviewRig.h"

#include <benchmark/benchmark.h>

namespace {

using namespace varnok;

void PreviewDemoCameraOneSecond(benchmark::State& state)
{
    bench::PreviewRig rig(CameraCatalog::kDemo);
    if (rig.form.state.Capturing != 1) {
        state.SkipWithError("the demo camera did not connect");
        return;
    }
    rig.timePreview(state);
}
BENCHMARK(PreviewDemoCameraOneSecond)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
