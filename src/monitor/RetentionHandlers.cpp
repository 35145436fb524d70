#include "events/EventTimes.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

namespace varnok {
namespace {

// A sweep's log line may come a second after it is done.
constexpr int kSweepPollMs = 1000;
constexpr int kSweepEveryMs = 60 * 60 * 1000;

}  // namespace

// At start, then hourly; files that close ask for one of their own.
void TForm1::startSweeping()
{
    sweepOldFiles();
    sweepHourly_->start(kSweepEveryMs);
}

void TForm1::sweepOldFiles()
{
    if (!retention_.on() || quitting_)
        return;
    if (!sweep_) {
        sweep_ = std::make_unique<BackgroundSweep>();
        sweepPoll_->start(kSweepPollMs);
    }
    const std::string oldestKept = oldestKeptStamp(services_.clock.localNow(), retention_.days);
    sweep_->request({saveFolder(), retention_, oldestKept});
    // The measures and the events without files age out with the files.
    if (services_.eventIndex && retention_.days > 0)
        services_.eventIndex->olderGone(static_cast<std::int64_t>(stampSeconds(oldestKept).value_or(0)));
}

void TForm1::logSweeps()
{
    for (const SweepResult& sweep : sweep_->takeResults()) {
        log(logtext::oldFilesRemoved(sweep.files, sweep.bytes));
        forgetRemoved(sweep);
    }
}

// A few unlinks, each quick: the recording that asked starts without waiting
// for a sweep.
bool TForm1::freeRoomFor(std::uint64_t bytes)
{
    if (!retention_.on())
        return false;
    const SweepResult removed = makeRoom(saveFolder(), services_.diskReserve + bytes);
    if (removed.files > 0) {
        log(logtext::oldFilesRemoved(removed.files, removed.bytes));
        forgetRemoved(removed);
    }
    return roomFor(saveFolder(), services_.diskReserve, bytes);
}

}  // namespace varnok
