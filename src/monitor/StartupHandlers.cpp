/*
 * Takes the window from creation to a running monitor, and reports its state to a program that
 * shows no window. FormShow sets the rates, then begins the repair, the index and the sweeps, and
 * for an unattended start arms a timer slot that leads to startUnattended. waitForCamera arms
 * another slot that comes back to startUnattended. startRetryMs_ links these steps with the state
 * queries: above 0 it means that a try failed.
 */
#include "controls/TimeFormat.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"
#include "monitor/WindowTexts.h"

#include <algorithm>

namespace varnok {
namespace {
constexpr int kFirstStartRetryMs = 1000;
constexpr int kLongestStartRetryMs = 60000;
constexpr int kRepairPollMs = 200;
}  // namespace

void TForm1::FormCreate()
{
    state.Form1->DoubleBuffered = true;
}

void TForm1::FormShow()
{
    // Nobody may be at the desk to answer a box.
    if (services_.unattended.start)
        log(kNoticeText);
    else
        services_.dialogs.messageBox(kNoticeCaption, kNoticeText, BoxIcon::Question);
    // Ending the program closes the notice too.
    if (quitting_)
        return;
    Label13.setCaption(std::string(kNoImage));
    // Both rates are divisors below, so they are read first and must not be 0.
    state.PreviewFps = TrackBar1.position();
    state.DetectFps = TrackBar2.position();
    if (state.Capturing == 1)
        SendCapture(state.CaptureWnd.get(), &CaptureWindow::setPreviewRate, 1000 / state.PreviewFps);
    showPreviewRate();
    showDetectRate();
    applyThresholds();
    // Whole milliseconds: a rate of 30 gives 33, a rate of 1 gives 1000.
    Timer2.setInterval(1000 / state.DetectFps);
    repairUnfinishedRecordings();
    openEventIndex();
    startSweeping();
    if (services_.unattended.start)
        unattendedStart_->start(1);  // once the window is shown
}

void TForm1::startUnattended()
{
    // Both flags are set before the press, so whatever the press sets off already finds them.
    unattendedTicks_ = services_.unattended.monitor;
    unattendedRun_ = true;
    BitBtn5Click();
}

// A camera not ready at log-in (still plugging in, a network camera still
// booting) is waited for: 1 s, 2, 4, ... at most a minute between tries.
void TForm1::waitForCamera()
{
    // Still 0 only at the first failure, so a long wait is logged once.
    if (startRetryMs_ == 0)
        log(logtext::kWaitingForCamera);
    // After 32000 the doubled 64000 is cut to 60000, and it stays there.
    startRetryMs_ = startRetryMs_ == 0 ? kFirstStartRetryMs : std::min(startRetryMs_ * 2, kLongestStartRetryMs);
    Label29.setCaption(std::string(kWaitingForCameraState));
    startRetry_->start(startRetryMs_);
}

std::string TForm1::stateWords() const
{
    // A caption that says something particular wins; an empty one, a single space or the standby
    // text gives way to the words derived below.
    const std::string shown = Label29.caption();
    if (!shown.empty() && shown != " " && shown != kStandbyState)
        return shown;
    if (state.Capturing == 0)
        return std::string(startRetryMs_ > 0 ? kWaitingForCameraState : kStoppedState);
    return std::string(CheckBox2.checked() ? kMonitoringState : kCapturingState);
}

std::uint64_t TForm1::cameraFramesDelivered() const
{
    return state.CaptureWnd ? state.CaptureWnd->newestFrame().number : 0;
}

bool TForm1::awaitingCamera() const
{
    return startRetryMs_ > 0 || cameraLost_ || (state.CaptureWnd && state.CaptureWnd->connecting());
}

void TForm1::tickUnattendedModes()
{
    if (services_.unattended.mode == RecordingMode::Compressed)
        state.CompressorChosen = 1;  // the compressor the capture window holds
    CheckBox2.setChecked(true);
    switch (services_.unattended.mode) {
    case RecordingMode::Snapshots:
        CheckBox3.setChecked(true);
        break;
    case RecordingMode::Clip:
        CheckBox4.setChecked(true);
        break;
    case RecordingMode::Compressed:
        CheckBox5.setChecked(true);
        break;
    case RecordingMode::None:
        break;
    }
}

void TForm1::repairUnfinishedRecordings()
{
    repair_ = std::make_unique<BackgroundRepair>(saveFolder());
    repairPoll_->start(kRepairPollMs);
}

void TForm1::logRepairs()
{
    // No result yet means the repair is still running, and the next poll asks again. Any result,
    // even an empty list, ends the polling.
    const auto repaired = repair_->takeResult();
    if (!repaired)
        return;
    repairPoll_->stop();
    for (const RepairedFile& file : *repaired)
        log(file.removed ? logtext::emptyRecordingRemoved(file.name) : logtext::recordingRepaired(file.name, file.frames));
}

void TForm1::showPreviewRate()
{
    Label10.setCaption(rateText(state.PreviewFps));
}

void TForm1::Timer7Timer()
{
    StatusBar1.setPanelText(0, statusBarTime(services_.clock.localNow()));
    // Mirrors the label, so handlers that change the state need to set only Label29.
    StatusBar1.setPanelText(1, Label29.caption());
    StatusBar1.setPanelText(2, "存檔路徑 " + Edit4.text());
}

}  // namespace varnok
