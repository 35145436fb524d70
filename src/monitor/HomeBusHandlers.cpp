#include "events/Thumbnail.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

namespace varnok {
namespace {

// Commands and a changed state reach the bus within this.
constexpr int kBusPollMs = 500;

// The events whose file has only begun: the bus gets the picture that
// started it, as a thumbnail, since the file is not complete.
bool beginsRecording(std::string_view event)
{
    return event == "clip-start" || event == "recording-start";
}

}  // namespace

void TForm1::useHomeBus(HomeBus* bus)
{
    bus_ = bus;
    busStateTold_.clear();
    if (!bus_) {
        busPoll_->stop();
        return;
    }
    pollHomeBus();
    busPoll_->start(kBusPollMs);
}

// Many snapshot commands at once make one snapshot, taken last, so that a
// file that cannot be written leaves the other commands followed.
void TForm1::pollHomeBus()
{
    for (const BusNote& note : bus_->takeNotes())
        log(logtext::busNote(note));
    bool snapshotAsked = false;
    for (BusCommand command : bus_->takeCommands()) {
        if (command == BusCommand::SnapshotNow)
            snapshotAsked = true;
        else
            followBusCommand(command);
    }
    publishBusState();
    if (snapshotAsked)
        followBusCommand(BusCommand::SnapshotNow);
}

void TForm1::publishBusState()
{
    if (const std::string now = busState(); now != busStateTold_) {
        bus_->publishState(now);
        busStateTold_ = now;
    }
}

// As the window's controls would: monitoring is the same tick box, and a
// snapshot the same writing as a series' one.
void TForm1::followBusCommand(BusCommand command)
{
    const bool cameraRuns = state.Capturing == 1 && !cameraLost_;
    switch (command) {
    case BusCommand::MonitoringOn:
        if (CheckBox2.enabled())
            CheckBox2.setChecked(true);
        else
            log(logtext::kNoMonitoringWithoutCamera);
        break;
    case BusCommand::MonitoringOff:
        CheckBox2.setChecked(false);
        break;
    case BusCommand::SnapshotNow:
        if (!cameraRuns)
            log(logtext::kNoSnapshotWithoutCamera);
        else if (diskHasRoom())
            takeSnapshot();
        break;
    }
}

std::string TForm1::busState() const
{
    if (state.Capturing == 0)
        return "off";
    if (cameraLost_)
        return "camera-lost";
    return CheckBox2.checked() ? "monitoring" : "capturing";
}

void TForm1::tellBus(std::string_view event, std::string_view stamp, const std::string& file)
{
    if (!bus_)
        return;
    bus_->publishEvent({std::string(event), std::string(stamp), file, state.ChangeScore, state.ChangeProduct,
                        state.ScoreThreshold, state.ProductThreshold});
    if (beginsRecording(event) && measuredFrame_.width() > 0)
        bus_->publishSnapshot(std::make_shared<const std::vector<std::uint8_t>>(thumbnailJpeg(measuredFrame_)));
}

}  // namespace varnok
