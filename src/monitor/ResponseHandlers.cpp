#include "detect/ChangeMeasures.h"
#include "monitor/TForm1.h"
#include "monitor/WindowTexts.h"

namespace varnok {
namespace {

// Disables the response timer however the run ends, so that an error in a
// recording branch is not repeated at every measurement.
class DisableOnExit {
public:
    explicit DisableOnExit(TTimer& timer) : timer_(timer) {}
    ~DisableOnExit() { timer_.setEnabled(false); }
    DisableOnExit(const DisableOnExit&) = delete;
    DisableOnExit& operator=(const DisableOnExit&) = delete;

private:
    TTimer& timer_;
};

}  // namespace

void TForm1::Timer3Timer()
{
    const DisableOnExit oneShot(Timer3);
    if (keepsScreenOn())
        services_.activity.pulse();
    const ChangeMeasures measures{state.MeanShift, state.PercentShift, state.ChangeScore, state.ChangeProduct};
    const bool change = filter_.acts(isChange(measures, state.ScoreThreshold, state.ProductThreshold));
    indexMeasurement(change);
    if (change) {
        Label29.setCaption(std::string(kRecordingState));
        tellEvent("change", stampNow());
        sendWarningOnce();
        if (state.RecordArmed == 1)
            startFirstTickedMode();
    } else if (Timer5.enabled()) {
        // A compressed recording runs: it goes on, and so do snapshots.
        Label29.setCaption(std::string(kRecordingState));
        state.RecordArmed = 1;
        sendWarningOnce();
    } else {
        // A measurement from before a loss must not hide that the camera is gone.
        Label29.setCaption(std::string(cameraLost_ ? kCameraLostState : kStandbyState));
        state.RecordArmed = 1;
        Timer6.setEnabled(false);
    }
}

void TForm1::sendWarningOnce()
{
    if (!CheckBox1.checked())
        return;
    SendWarningMessage();
    CheckBox1.setChecked(false);
}

RecordingMode TForm1::firstTickedMode() const
{
    if (CheckBox3.checked())
        return RecordingMode::Snapshots;
    if (CheckBox4.checked())
        return RecordingMode::Clip;
    if (CheckBox5.checked())
        return RecordingMode::Compressed;
    return RecordingMode::None;
}

void TForm1::startFirstTickedMode()
{
    switch (firstTickedMode()) {
    case RecordingMode::Snapshots:
        startSnapshots();
        break;
    case RecordingMode::Clip:
        recordFrameSequence();
        break;
    case RecordingMode::Compressed:
        startCompressedRecording();
        break;
    case RecordingMode::None:
        break;
    }
}

void TForm1::preRoll(int seconds)
{
    preRollSeconds_ = seconds;
    applyPreRoll();
}

// Snapshots take nothing from before the change; a compressed recording
// takes the frames at its own rate, the camera's.
void TForm1::applyPreRoll()
{
    const RecordingMode mode = firstTickedMode();
    const bool clip = mode == RecordingMode::Clip;
    const bool compressed = mode == RecordingMode::Compressed;
    SendCapture(state.CaptureWnd.get(), &CaptureWindow::keepPreRoll, clip || compressed ? preRollSeconds_ : 0,
                clip ? double{kClipFramesPerSecond} : 0.0);
}

}  // namespace varnok
