/*
 * Records the camera to a compressed .avi for a limited time and follows each file until it is
 * finished. startCompressedRecording sets up the capture window, starts it and arms Timer5, whose
 * tick stops it and starts Timer4. followRecordingEnds then ends the tracker's event at once and
 * starts a poll, while settleFinishedRecordings takes the finished files and tells their ends.
 */
#include "controls/NumberText.h"
#include "controls/TimeFormat.h"
#include "events/EventTimes.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"
#include "record/EventFile.h"
#include "record/FileWriteError.h"

#include <climits>
#include <stdexcept>

namespace varnok {
namespace {

constexpr int kRecordingPreviewMs = 33;
// How soon a finished recording's end is told.
constexpr int kRecordingEndPollMs = 100;

// The length of a compressed recording: Edit3 seconds plus two, in ms.
int recordingInterval(const std::string& edit3)
{
    const std::int32_t seconds = wholeNumber(edit3);
    // Checked before the sum, which would overflow an int32: 2147481 seconds still fit, as
    // 2147483000 ms, and 2147482 throw. "10" gives 12000 ms.
    if (seconds > (INT32_MAX - 2000) / 1000 || seconds < (INT32_MIN + 2000) / 1000)
        throw std::out_of_range("最大紀錄時間 " + edit3 + " 秒太長");
    return seconds * 1000 + 2000;
}

}  // namespace

void TForm1::CheckBox5Click()
{
    applyPreRoll();
    if (CheckBox5.checked()) {
        CheckBox3.setEnabled(false);
        CheckBox4.setEnabled(false);
        Edit3.setEnabled(false);
        Edit7.setEnabled(false);
        log(logtext::compressedModeOn(wholeNumber(Edit3.text())));
        return;
    }
    CheckBox3.setEnabled(true);
    CheckBox4.setEnabled(true);
    Edit7.setEnabled(true);
    Edit3.setEnabled(true);
    log(logtext::kCompressedModeOff);
}

void TForm1::startCompressedRecording()
{
    if (!diskHasRoom())
        return;
    Label9.setCaption(eventStamp(services_.clock.localNow()));
    // Read once for both the file name and the recording-start event, so those two agree although
    // Label9 is set again below.
    const std::string fileStamp = eventStamp(services_.clock.localNow());
    log(logtext::eventStarted(Label9.caption()));
    state.RecordArmed = 0;
    Label9.setCaption(eventStamp(services_.clock.localNow()));
    CaptureWindow* window = state.CaptureWnd.get();
    // The setup is read, changed in two fields and written back before the sequence starts.
    SendCapture(window, &CaptureWindow::getSequenceSetup, state.CaptureParams);
    state.CaptureParams.fYield = 1;
    state.CaptureParams.fCaptureAudio = 0;
    SendCapture(window, &CaptureWindow::setPreviewRate, kRecordingPreviewMs);
    // This can throw, and does so before Timer5 is armed and the sequence begun, so no recording
    // starts without a time to stop it.
    Timer5.setInterval(recordingInterval(Edit3.text()));
    Timer5.setEnabled(true);
    SendCapture(window, &CaptureWindow::setSequenceSetup, state.CaptureParams);
    SendCapture(window, &CaptureWindow::setCaptureFile,
                eventFilePath(state.SavePath, services_.defaultSaveFolder, fileStamp, ".avi"));
    SendCapture(window, &CaptureWindow::sequence);
    // Told only if the window really records; after a failed start Timer5 still ticks and brings
    // the warm-up back.
    if (SendCapture(window, &CaptureWindow::recording))
        tellEvent("recording-start", fileStamp, window->captureFile());
    // Left on, Timer2 would go on measuring during the recording and enable Timer3 again.
    Timer3.setEnabled(false);
    Timer2.setEnabled(false);
    Timer1.setEnabled(false);
}

// The file is finished on the recorder's thread, however long the disk
// takes; the warm-up goes on meanwhile and the end is told once it is done.
void TForm1::Timer5Timer()
{
    Timer1.setEnabled(false);
    Timer3.setEnabled(false);
    Timer2.setEnabled(false);
    // Turned off in its own tick, so each start gives one stop.
    Timer5.setEnabled(false);
    SendCapture(state.CaptureWnd.get(), &CaptureWindow::stop);
    followRecordingEnds();
    state.ReferenceTaken = 0;
    Timer4.setEnabled(true);
    if (CheckBox1.checked())
        SendRecordingEndMessage();
}

bool TForm1::recordingsFinishing() const
{
    return SendCapture(state.CaptureWnd.get(), &CaptureWindow::finishing);
}

// Called where a recording may have stopped: its event ends now, when the
// recording did, not when its file is finished.
void TForm1::followRecordingEnds()
{
    if (!recordingsFinishing())
        return;
    if (tracker_)
        tracker_->recordingEnded(localSeconds(services_.clock.localNow()));
    recordingEndPoll_->start(kRecordingEndPollMs);
}

void TForm1::settleFinishedRecordings()
{
    // Asked before the files are taken: one that finishes in between is taken below or left to the
    // next tick, as the poll still runs. The other way round, the poll could stop with a file not
    // yet taken.
    if (!recordingsFinishing())
        recordingEndPoll_->stop();
    for (const FinishedRecording& recording : SendCapture(state.CaptureWnd.get(), &CaptureWindow::takeFinished))
        runner_.run([this, &recording] { settleRecording(recording); });
}

// The throw comes last, so a failed recording still has its end told, old files swept and a full
// disk logged. The stamp is the time of settling, not of the stop.
void TForm1::settleRecording(const FinishedRecording& recording)
{
    tellEvent("recording-end", stampNow(), recording.file);
    sweepOldFiles();
    if (recording.end.diskFull)
        log(logtext::kDiskFull);
    if (recording.end.error)
        throw FileWriteError(*recording.end.error);
}

}  // namespace varnok
