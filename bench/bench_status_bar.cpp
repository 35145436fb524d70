// The status bar refresh runs four times a second for as long as the monitor
// runs; this measures one refresh.
#include "capture/CameraCatalog.h"
#include "monitor/TForm1.h"
#include "monitor/VirtualTimerHost.h"

#include <benchmark/benchmark.h>

namespace {

class NoDialogs : public varnok::Dialogs, public varnok::CaptureDialogs {
public:
    void messageBox(std::string_view, std::string_view, varnok::BoxIcon) override {}
    std::string chooseFolder(std::string_view, std::string_view) override { return {}; }
    std::optional<int> chooseSource(const std::vector<varnok::SourceEntry>&, int) override { return {}; }
    std::optional<varnok::FrameSize> chooseFrameSize(const std::vector<varnok::FrameSize>&, varnok::FrameSize) override
    {
        return {};
    }
    std::optional<varnok::Compression> chooseCompression(const varnok::Compression&) override { return {}; }
};

void StatusBarRefresh(benchmark::State& state)
{
    varnok::VirtualTimerHost clock;
    NoDialogs dialogs;
    varnok::CameraCatalog cameras;
    varnok::TForm1 form({clock, clock, dialogs, cameras, dialogs, "/home/user/"});
    for (auto _ : state) {
        clock.busy(250);
        form.Timer7Timer();
        benchmark::DoNotOptimize(form.StatusBar1.panelText(0).data());
    }
}
BENCHMARK(StatusBarRefresh);

}  // namespace

BENCHMARK_MAIN();
