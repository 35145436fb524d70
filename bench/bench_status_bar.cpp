// The status bar refresh runs four times a second for as long as the monitor
// runs; this measures one refresh.
#include "monitor/TForm1.h"
#include "monitor/VirtualTimerHost.h"

#include <benchmark/benchmark.h>

namespace {

class NoDialogs : public varnok::Dialogs {
public:
    void messageBox(std::string_view, std::string_view, varnok::BoxIcon) override {}
};

void StatusBarRefresh(benchmark::State& state)
{
    varnok::VirtualTimerHost clock;
    NoDialogs dialogs;
    varnok::TForm1 form({clock, clock, dialogs, "/home/user/"});
    for (auto _ : state) {
        clock.busy(250);
        form.Timer7Timer();
        benchmark::DoNotOptimize(form.StatusBar1.panelText(0).data());
    }
}
BENCHMARK(StatusBarRefresh);

}  // namespace

BENCHMARK_MAIN();
