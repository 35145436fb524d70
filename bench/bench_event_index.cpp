// What keeping the event index costs. On the window's thread: the time of
// one measurement handed to the tracker (a 640 x 480 picture, three
// measurements a second, an event of four seconds in every twenty), which
// must stay well under 0.1 ms. On the index's thread: how many seconds of
// measures, and how many whole events (a row, six seconds of growth with a
// thumbnail each, a snapshot file), it stores a second of its own time.
#include "events/EventIndex.h"
#include "events/EventTracker.h"
#include "support/VideoFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace varnok;
using varnok::test::TempFolder;

constexpr double kMeasurementsPerSecond = 3;

Frame24 cameraPicture()
{
    Frame24 frame(640, 480);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < 3 * frame.width(); ++x)
            frame.scanLine(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 3);
    return frame;
}

void BM_MeasurementOnTheWindowsThread(benchmark::State& state)
{
    const TempFolder home;
    EventIndex index(home.path() / "events.sqlite");
    index.open(home.path().string());
    EventTracker tracker(index);
    const Frame24 frame = cameraPicture();
    std::int64_t n = 0;
    for (auto _ : state) {
        const double time = 1.7e9 + static_cast<double>(n) / kMeasurementsPerSecond;
        const bool change = static_cast<std::int64_t>(time) % 20 < 4;
        tracker.measured({time, change ? 90 : 5, change ? 180 : 10, 12, 24, change}, "snapshots", frame);
        if (change && n % 3 == 0)
            tracker.fileMade({"/saves/" + std::to_string(n) + ".jpg", "snapshot"});
        ++n;
    }
    index.settle();  // after the timed loop: the index's own thread's work
}
BENCHMARK(BM_MeasurementOnTheWindowsThread)->Unit(benchmark::kMicrosecond);

void BM_SecondsStored(benchmark::State& state)
{
    const TempFolder home;
    EventIndex index(home.path() / "events.sqlite");
    index.open(home.path().string());
    index.settle();
    std::int64_t second = 1'700'000'000;
    const auto batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i, ++second)
            index.secondOver({second, 7, 14, 12, 24}, std::nullopt);
        index.settle();
    }
    state.counters["seconds_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * batch),
                                                         benchmark::Counter::kIsRate);
}
// One a wake, as monitoring sends them, and many a wake, as after a stall.
BENCHMARK(BM_SecondsStored)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EventsStored(benchmark::State& state)
{
    const TempFolder home;
    EventIndex index(home.path() / "events.sqlite");
    index.open(home.path().string());
    index.settle();
    const Frame24 frame = cameraPicture();
    EventKey key = 1;
    double start = 1.7e9;
    for (auto _ : state) {
        IndexedEvent event;
        event.start = event.end = start;
        event.mode = "snapshots";
        index.begin(key, event);
        index.addFile(key, {"/saves/" + std::to_string(key) + ".jpg", "snapshot"});
        for (int s = 1; s <= 6; ++s)
            index.secondOver({static_cast<std::int64_t>(start) + s, 90, 180, 12, 24},
                             EventGrowth{key, start + s, 90 + s, 180, frame});
        index.settle();
        ++key;
        start += 60;
    }
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventsStored)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
