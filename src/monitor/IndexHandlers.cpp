#include "events/EventTimes.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

namespace varnok {
namespace {

// What the index's thread says may reach the log a second late.
constexpr int kIndexPollMs = 1000;

std::string modeName(RecordingMode mode)
{
    switch (mode) {
    case RecordingMode::Snapshots:
        return "snapshots";
    case RecordingMode::Clip:
        return "clip";
    case RecordingMode::Compressed:
        return "compressed";
    case RecordingMode::None:
        break;
    }
    return "none";
}

// The kind of file a start or snapshot event made; nothing for the others,
// an end included: its file was told at its start.
std::optional<std::string> kindOfFileMade(std::string_view event)
{
    if (event == "snapshot")
        return "snapshot";
    if (event == "clip-start")
        return "clip";
    if (event == "recording-start")
        return "recording";
    return std::nullopt;
}

}  // namespace

void TForm1::openEventIndex()
{
    if (!services_.eventIndex)
        return;
    services_.eventIndex->open(saveFolder());
    indexPoll_->start(kIndexPollMs);
}

void TForm1::indexMeasurement(bool change)
{
    if (!tracker_)
        return;
    const JudgedMeasurement m{localSeconds(services_.clock.localNow()), state.ChangeScore, state.ChangeProduct,
                              state.ScoreThreshold, state.ProductThreshold, change, Timer5.enabled()};
    tracker_->measured(m, modeName(firstTickedMode()), measuredFrame_);
}

void TForm1::indexEvent(std::string_view event, const std::string& file)
{
    if (!tracker_)
        return;
    const std::optional<std::string> kind = kindOfFileMade(event);
    if (kind && !file.empty())
        tracker_->fileMade({file, *kind});
}

void TForm1::forgetRemoved(const SweepResult& removed)
{
    if (services_.eventIndex)
        services_.eventIndex->filesGone(removed.paths);
}

void TForm1::logIndexTroubles()
{
    for (const IndexTrouble& trouble : services_.eventIndex->takeTroubles())
        log(logtext::eventIndexTrouble(trouble));
}

}  // namespace varnok
