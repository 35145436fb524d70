/*
 * Runs the warm-up between ticking CheckBox2 and measuring. While the box is ticked, Timer4's
 * handler arms Timer1; Timer1's handler takes one frame as the reference, then hands over to
 * Timer2. Unticking resets the dependent boxes at once, and the next Timer4 tick stops the three
 * timers.
 */
#include "detect/MeasuringStep.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

namespace varnok {

void TForm1::Timer4Timer()
{
    if (CheckBox2.checked()) {
        Timer1.setEnabled(true);  // an armed timer keeps its running period
        if (state.ReferenceTaken == 0 && !cameraLost_)
            Label29.setCaption(std::string(logtext::kWarmingUp));
    } else {
        Timer1.setEnabled(false);
        // Timer2 must be off before the next warm-up, or Timer1Timer would return early and keep
        // the old reference.
        Timer2.setEnabled(false);
        Timer3.setEnabled(false);
        Label29.setCaption("");
    }
}

void TForm1::Timer1Timer()
{
    // Measuring runs: a sampling still due after a handler held the thread
    // past the warm-up period would move the reference. The reference stays.
    if (Timer2.enabled()) {
        Timer1.setEnabled(false);
        return;
    }
    log(logtext::kReferenceSampled);
    state.ReferenceTaken = 1;
    // GrabFrame has to come first, as the reference is read from Image1.picture.
    GrabFrame(Image1, true);
    useReference(std::get<Frame24>(Image1.picture));
    restartFilter();
    Timer1.setEnabled(false);
    Timer2.setEnabled(true);
}

void TForm1::CheckBox2Click()
{
    if (CheckBox2.checked()) {
        CheckBox3.setEnabled(true);
        CheckBox4.setEnabled(true);
        BitBtn1.setEnabled(false);
        log(logtext::kMonitoringOn);
        holdSleep();
        CheckBox5.setEnabled(state.CompressorChosen == 1);
        return;
    }
    CheckBox3.setEnabled(false);
    CheckBox4.setEnabled(false);
    CheckBox5.setEnabled(false);
    CheckBox3.setChecked(false);
    CheckBox4.setChecked(false);
    CheckBox5.setChecked(false);
    Edit7.setEnabled(false);
    BitBtn1.setEnabled(true);
    log(logtext::kMonitoringOff);
    monitoringEnded();
}

void TForm1::useReference(const Frame24& frame)
{
    // Timer1Timer passes the picture held by Image1 itself, so sampling must be finished before
    // that picture is replaced.
    Reference reference = sampleReference(frame, state.GreyGrid);
    state.ReferenceMean = reference.mean;
    Image1.picture = std::move(reference.picture);
}

void TForm1::holdSleep()
{
    // The callback captures this, so the form must outlive its use by the guard.
    if (services_.sleepGuard)
        services_.sleepGuard->hold([this](const std::string& reason) { log(logtext::sleepNotBlocked(reason)); });
}

void TForm1::releaseSleep()
{
    if (services_.sleepGuard)
        services_.sleepGuard->release();
}

void TForm1::monitoringEnded()
{
    releaseSleep();
    restartFilter();
    if (tracker_)
        tracker_->stop();
}

}  // namespace varnok
