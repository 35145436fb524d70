// The status bar refresh runs four times a second for as long as the monitor
// runs; this measures one refresh.
#include "support/FormFixture.h"

#include <benchmark/benchmark.h>

namespace {

void StatusBarRefresh(benchmark::State& state)
{
    varnok::test::FormFixture fx;
    for (auto _ : state) {
        fx.clock.busy(250);
        fx.form->Timer7Timer();
        benchmark::DoNotOptimize(fx.form->StatusBar1.panelText(0).data());
    }
}
BENCHMARK(StatusBarRefresh);

}  // namespace

BENCHMARK_MAIN();
