/*
 * Builds the window, ties its controls and timers to their handlers, and keeps the activity log.
 * Elapses take one of two ways: timerEvent and runEvent ask gate_ first and may be held while a
 * clip is recorded, whereas the polls and the clip's pace go straight to runner_. The pace has to:
 * a held tick would wait for a clip that only ticks can finish.
 */
#include "monitor/TForm1.h"

#include "controls/TimeFormat.h"
#include "monitor/LogMessages.h"
#include "monitor/WindowTexts.h"

namespace varnok {
namespace {

// Notes come from the starter's thread; a second's delay in the log is of no
// matter, and the window's thread never waits for them.
constexpr int kProgramNotesPollMs = 1000;
constexpr int kRefusalsToldEveryMs = 60 * 1000;

}  // namespace

// The base class reads the default folder from the parameter before the services are moved out of
// it; everything later must use services_.
TForm1::TForm1(FormServices services)
    : Form1Controls(services.defaultSaveFolder),
      services_(std::move(services)),
      runner_(services_.dialogs, std::string(kApplicationTitle), [this](std::string_view message) { log(message); },
              [this] { publishBusState(); }),
      clipPace_(services_.timers.createSlot([this] { runner_.run([this] { clipTick(); }); })),
      unattendedStart_(services_.timers.createSlot([this] {
          unattendedStart_->stop();
          runEvent([this] { startUnattended(); });
      })),
      startRetry_(services_.timers.createSlot([this] {
          // Stopped before the handler runs, because a failed try may arm this slot again through
          // waitForCamera, and a later stop would cancel that wait. The handler checks Capturing
          // since BitBtn5 also stops a running capture.
          startRetry_->stop();
          runEvent([this] {
              if (state.Capturing == 0 && !startPending_ && startRetryMs_ > 0)
                  startUnattended();
          });
      })),
      programNotesPoll_(services_.timers.createSlot([this] { runner_.run([this] { logProgramNotes(); }); })),
      repairPoll_(services_.timers.createSlot([this] { runner_.run([this] { logRepairs(); }); })),
      sweepPoll_(services_.timers.createSlot([this] { runner_.run([this] { logSweeps(); }); })),
      sweepHourly_(services_.timers.createSlot([this] { runner_.run([this] { sweepOldFiles(); }); })),
      indexPoll_(services_.timers.createSlot([this] { runner_.run([this] { logIndexTroubles(); }); })),
      recordingEndPoll_(services_.timers.createSlot([this] { settleFinishedRecordings(); })),
      reserveRefusals_(services_.timers, kRefusalsToldEveryMs,
                       [this](int leftOut) { log(logtext::recordingsRefused(leftOut)); }),
      lightSettle_(services_.timers.createSlot([this] {
          // The elapse only raises the flag; it samples no reference itself.
          lightSettle_->stop();
          lightSettled_ = true;
      }))
{
    if (services_.eventIndex)
        tracker_.emplace(*services_.eventIndex);
    // FormCreate reaches the form through this pointer, so it must be set before that call.
    state.Form1 = this;
    // These calls are bare, with neither gate nor runner; for events from the event loop, runEvent
    // adds both.
    CheckBox1.OnClick = [this] { CheckBox1Click(); };
    CheckBox2.OnClick = [this] { CheckBox2Click(); };
    CheckBox3.OnClick = [this] { CheckBox3Click(); };
    CheckBox4.OnClick = [this] { CheckBox4Click(); };
    CheckBox5.OnClick = [this] { CheckBox5Click(); };
    TrackBar2.OnChange = [this] { TrackBar2Change(); };
    TrackBar3.OnChange = [this] { TrackBar3Change(); };
    BitBtn5.OnClick = [this] { BitBtn5Click(); };
    BitBtn2.OnClick = [this] { BitBtn2Click(); };
    BitBtn3.OnClick = [this] { BitBtn3Click(); };
    BitBtn4.OnClick = [this] { BitBtn4Click(); };
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
    TrackBar1.OnChange = [this] { TrackBar1Change(); };
    if (services_.programNotes)
        programNotesPoll_->start(kProgramNotesPollMs);
}

void TForm1::log(std::string_view message)
{
    Memo1.append(message);
    // Later lines are still offered to the file after a failure, but only the first failure is
    // told. That note goes to the memo directly, since sending it through log would try the
    // failing file again.
    if (!services_.logFile || services_.logFile->append(message) || logFileFailed_)
        return;
    logFileFailed_ = true;
    Memo1.append(logtext::logFileFailed(services_.logFile->folder().string()));
}

std::string TForm1::stampNow() const
{
    return eventStamp(services_.clock.localNow());
}

std::function<void()> TForm1::timerEvent(TTimer TForm1::*timer, Handler handler)
{
    // The timer is named by member pointer and looked up at the elapse, because this is called
    // while that very timer is being built. The inner call copies the handler, so it can be kept
    // by the gate and run later.
    return [this, timer, handler] {
        const auto elapse = [this, handler] { (this->*handler)(); };
        if (!gate_.hold(elapse, &(this->*timer)))
            runner_.run(elapse);
    };
}

std::function<void()> TForm1::displayEvent(Handler handler)
{
    return [this, handler] { runner_.run([this, handler] { (this->*handler)(); }); };
}

}  // namespace varnok
