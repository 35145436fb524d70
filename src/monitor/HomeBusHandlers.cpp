#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

namespace varnok {

void TForm1::useHomeBus(HomeBus* bus)
{
    if (bus_)
        removeListener(*bus_);
    bus_ = bus;
    busStateTold_.clear();
    if (!bus_)
        return;
    addListener(*bus_);
    publishBusState();
}

// The call captures the form, and runs only while the form's poster lives,
// that is while the form does.
BusWaiting TForm1::busWaiting()
{
    return [door = busPoster_.share(), this] { door->post([this] { runEvent([this] { followHomeBus(); }); }); };
}

// Many snapshot commands at once make one snapshot, taken last, so that a
// file that cannot be written leaves the other commands followed.
void TForm1::followHomeBus()
{
    if (!bus_)
        return;
    for (const BusNote& note : bus_->takeNotes())
        log(logtext::busNote(note));
    bool snapshotAsked = false;
    for (BusCommand command : bus_->takeCommands()) {
        if (command == BusCommand::SnapshotNow)
            snapshotAsked = true;
        else
            followBusCommand(command);
    }
    if (snapshotAsked)
        followBusCommand(BusCommand::SnapshotNow);
}

void TForm1::publishBusState()
{
    if (!bus_)
        return;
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

}  // namespace varnok
