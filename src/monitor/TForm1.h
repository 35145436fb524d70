#pragma once

#include "alert/AlertCooldown.h"
#include "alert/EventListener.h"
#include "alert/HomeBus.h"
#include "alert/Messenger.h"
#include "capture/CaptureDialogs.h"
#include "capture/FrameSource.h"
#include "controls/CallPoster.h"
#include "controls/Dialogs.h"
#include "controls/EventGate.h"
#include "controls/HandlerRunner.h"
#include "controls/LocalTime.h"
#include "controls/ScopedPoster.h"
#include "controls/TTimer.h"
#include "controls/ThrottledNote.h"
#include "controls/TimerHost.h"
#include "detect/ChangeFilter.h"
#include "detect/IgnoreMask.h"
#include "detect/MeasuringStep.h"
#include "events/BackgroundSweep.h"
#include "events/EventIndex.h"
#include "events/EventTracker.h"
#include "monitor/ActivityLogFile.h"
#include "monitor/CameraChoice.h"
#include "monitor/Form1Controls.h"
#include "monitor/MonitorState.h"
#include "monitor/SleepGuard.h"
#include "monitor/UnattendedStart.h"
#include "monitor/UserActivity.h"
#include "record/BackgroundRepair.h"
#include "record/ClipWriter.h"
#include "record/FreeSpace.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// The rate of frame-sequence clips, and of the seconds before a change that
// the camera keeps for them.
inline constexpr std::int32_t kClipFramesPerSecond = 10;

// What the monitor window needs from its surroundings.
struct FormServices {
    TimerHost& timers;
    // Runs calls from other threads (a bus's) on the window's thread; outlives the form.
    CallPoster& poster;
    WallClock& clock;
    Dialogs& dialogs;
    SourceCatalog& cameras;
    CaptureDialogs& captureDialogs;
    UserActivity& activity;
    Messenger& messenger;
    // Where files go while no folder was chosen; ends in '/'.
    std::string defaultSaveFolder;
    // Free bytes that recordings and snapshots leave on the save folder's disk.
    std::uint64_t diskReserve = kDefaultDiskReserve;
    // Keeps the activity log on disk, when there is one.
    ActivityLogFile* logFile = nullptr;
    // What befell the messenger and the hook after they were started, when
    // they are started for real; logged as it comes.
    ProgramNotes* programNotes = nullptr;
    UnattendedStart unattended = {};
    // Keeps the computer awake while monitoring is on, when there is one.
    SleepGuard* sleepGuard = nullptr;
    // Keeps the measures, the events and their files, when there is one.
    EventIndex* eventIndex = nullptr;
};

// The monitor window: its controls, timers and shared state, and the event
// handlers, each named after its control and event. Handlers are defined in
// one file per subsystem beside this one. Everything runs on the UI thread;
// the repair and the retention sweep work on threads of their own, with
// copies of what they need (BackgroundRepair, BackgroundSweep). Other
// threads reach the form only through calls posted by busWaiting(), which
// are dropped once the form is gone.
class TForm1 : public Form1Controls {
public:
    explicit TForm1(FormServices services);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    bool DoubleBuffered = false;
    MonitorState state;
    CameraChoice cameraChoice;

    // Runs an event from the event loop (a click, an elapse) through the
    // error runner; while a clip is recorded it waits until the clip is closed.
    void runEvent(const std::function<void()>& handler)
    {
        if (!gate_.hold(handler))
            runner_.run(handler);
    }
    // The activity log's append rule; the line goes to the log file too.
    void log(std::string_view message);
    // The save folder, as if chosen in the folder browser.
    void useSaveFolder(std::string folder);
    // Where recordings go: the chosen folder, else the default one.
    std::string saveFolder() const { return state.SavePath.empty() ? services_.defaultSaveFolder : state.SavePath; }

    // Start-up and status bar (StartupHandlers)
    void FormCreate();
    void FormShow();
    void Timer7Timer();
    // Presses 啟動 and ticks what the unattended start asks for; a camera
    // that does not answer is tried again, less often each time, until it does.
    void startUnattended();
    // For a program without a window that reports elsewhere (a service
    // manager): the state as the window would show it, in a word or two,
    // the frames the camera delivered so far, and whether a camera not there
    // yet or lost is being waited for.
    std::string stateWords() const;
    std::uint64_t cameraFramesDelivered() const;
    bool awaitingCamera() const;
    // Hidden in the notification area or minimised: nobody sees a box, so
    // what goes wrong is told in the log and the notification area instead;
    // and nothing is drawn in the panel.
    void setWindowHidden(bool hidden);
    // For a program about to end: every running recording is cut short,
    // whole and playable, with its end event told, and the computer may
    // sleep again.
    void endRecordingsForQuit();
    // A stopped compressed recording's file is still being finished; its end
    // is told once it is, after followRecordingEnds(), which also ends its
    // event at once.
    bool recordingsFinishing() const;
    void followRecordingEnds();

    // Alert messages (AlertHandlers)
    void CheckBox1Click();
    void SendWarningMessage();
    void SendRecordingEndMessage();

    // Warm-up, reference and measuring (WarmUpHandlers, MeasuringHandlers)
    void Timer4Timer();
    void Timer1Timer();
    void CheckBox2Click();
    void Timer2Timer();
    void TrackBar2Change();
    void TrackBar3Change();

    // Response and recording (ResponseHandlers, SnapshotHandlers, ClipHandlers,
    // CompressedHandlers)
    void Timer3Timer();
    void CheckBox3Click();
    void Timer6Timer();
    void CheckBox4Click();
    void CheckBox5Click();
    void Timer5Timer();

    // Capture control (CaptureHandlers)
    void BitBtn5Click();
    void TrackBar1Change();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn1Click();

    // Retention (RetentionHandlers): how much of its own files the monitor
    // keeps in the save folder; off by default.
    void keepRecordings(RetentionLimits limits) { retention_ = limits; }
    const RetentionLimits& keptRecordings() const { return retention_; }

    // Free bytes that recordings and snapshots leave on the save folder's
    // disk; a recording running keeps the reserve it started with.
    void reserveDisk(std::uint64_t bytes);
    std::uint64_t diskReserve() const { return services_.diskReserve; }
    // Seconds before the change that a recording begins with; 0 for none.
    void preRoll(int seconds);
    int preRollSeconds() const { return preRollSeconds_; }
    // Keeps the display awake while the monitor reacts to motion, for a
    // monitor on a wall; otherwise the screen blanks and locks as the user set it.
    void keepScreenOn(bool on) { keepScreenOn_ = on; }
    bool keepsScreenOn() const { return keepScreenOn_; }

    // Fewer false alarms (FalseAlarmHandlers), each off by default.
    // Zones to ignore as the user painted them, pixels from 128 up ignored,
    // at any size: scaled to each measured frame's. An empty picture, or one
    // with nothing painted, ignores nothing.
    void ignoreZones(GreyPicture painted);
    const GreyPicture& ignoredZones() const { return paintedZones_; }
    // A change that is the light, not motion, is quiet; the log says so and
    // a new reference is sampled once the light had time to settle.
    void guardLight(bool on);
    bool guardsLight() const { return filter_.guardsLight(); }
    // The response acts on a change only once this many measurements in a
    // row were changes; 1 acts on the first.
    void requireChanges(int count);
    int requiredChanges() const { return filter_.requiredChanges(); }

    // Told of every change seen and every file written, in the order they
    // joined; each leaves the list before it goes.
    void addListener(EventListener& listener);
    void removeListener(EventListener& listener);

    // Home automation (HomeBusHandlers): the bus the monitor tells its state
    // as it changes, and takes commands from as if from the window's
    // controls; none by default. It joins the listeners while in use, and
    // must outlive its use.
    void useHomeBus(HomeBus* bus);
    // For a bus made to serve this form: posts the taking of its commands
    // and notes to the window's thread. Safe from any thread, and after the
    // form is gone, when it does nothing.
    BusWaiting busWaiting();
    // Alerts of one kind (the messenger's two, and the change event for the
    // hook and the bus) go at most once per this many seconds; other events
    // are always told. 0 lets every one go.
    void coolAlerts(int seconds) { cooldown_.setSeconds(seconds); }
    int alertCooldown() const { return cooldown_.seconds(); }

    // From the start of a frame-sequence clip until its file is closed.
    bool recordingClip() const { return clip_ != nullptr; }

    // Puts a fresh camera frame into the holder, or throws CaptureError
    // (ending the calling handler) when there is none. Frames always arrive
    // as 24-bit bitmaps, so to24bit changes nothing. While the camera is lost
    // only the first failed grab shows a box; the others end their handler
    // quietly.
    void GrabFrame(TImage& holder, bool to24bit);

private:
    using Handler = void (TForm1::*)();
    // The elapse of a timer whose handler waits for a clip to close.
    std::function<void()> timerEvent(TTimer TForm1::*timer, Handler handler);
    // The elapse of a timer whose handler only shows what is, and runs
    // during a clip as well.
    std::function<void()> displayEvent(Handler handler);

    // A frame-sequence clip being recorded: one frame a pace tick.
    struct ClipInProgress {
        std::unique_ptr<ClipWriter> writer;
        FrameSize size;
        std::uint64_t frameBytes = 0;
        std::int32_t framesLeft = 0;
        std::shared_ptr<const CameraFrame> last;
        std::string path;
        bool closing = false;
        bool endedEarly = false;
        std::exception_ptr failure;
    };

    void showPreviewRate();
    void showDetectRate();
    void applyThresholds();
    void startCapture();
    void connected(bool on, const std::string& reason);
    void startPreview();
    void stopCapture();
    void endCaptureChange();
    void tickUnattendedModes();
    // The connection failure; the reason, when a camera gave one, follows
    // the box's text and the log line. Quiet: no box, and said once while
    // the unattended start keeps trying.
    void failStart(const std::string& reason, bool quiet);
    void waitForCamera();
    bool nobodyWatching() const { return services_.unattended.start || windowHidden_; }
    void stopWorkTimers();
    void untickModes();
    // The computer stays awake from the tick of monitoring to its untick.
    void holdSleep();
    void releaseSleep();
    // Monitoring ends: untick, capture stop, quit.
    void monitoringEnded();
    // The frame, smoothed grey, becomes the reference; its mean is kept.
    void useReference(const Frame24& frame);
    void sendWarningOnce();
    void reportMessengerFailure(const std::optional<StartFailure>& failure);
    void logProgramNotes();
    // Tells the listeners: the event's name, the stamp, the file if any.
    void tellEvent(std::string_view event, std::string_view stamp, const std::string& file = {});
    EventPicture eventPicture() const;
    std::string stampNow() const;
    // The mode a change starts: the first ticked of snapshots, clip, compressed.
    RecordingMode firstTickedMode() const;
    void startFirstTickedMode();
    // The camera keeps the seconds before a change for the recording that
    // a change would start now.
    void applyPreRoll();
    void startSnapshots();
    // One snapshot of a series: the response starts nothing new until the
    // next quiet measurement.
    void takeSeriesSnapshot();
    // One snapshot of the current frame, written, told and shown on the bus.
    void takeSnapshot();
    // The local clock in milliseconds, as the event index counts it.
    std::int64_t nowMs() const;
    void recordFrameSequence();
    void clipTick();
    void takeClipFrame(ClipInProgress& clip);
    void endClip(bool early, std::exception_ptr failure = nullptr);
    void closeClip();
    // Takes the closed clip out: its file kept or discarded and told; the
    // error that ended it, if any.
    std::exception_ptr settleClip();
    void cutClipForQuit();
    void startCompressedRecording();
    // After a driver dialog: the camera it chose opens in the background,
    // and `then` runs once it answered, at once when nothing changed.
    void reopenAfter(bool (CaptureWindow::*dialog)(CaptureWindow::Connected), const std::function<void()>& then);
    void sourceChosen();
    void formatChosen();
    // What follows a compressed recording once its file is finished: its end
    // told, old files swept, what ended it early logged or thrown.
    void settleFinishedRecordings();
    void settleRecording(const FinishedRecording& recording);
    void cameraLost();
    void cameraBack();
    // Why a handler that needs a frame got none: the camera is lost (a box
    // the first time, quietly afterwards) or sent none in time.
    std::exception_ptr missingFrameError(CaptureWindow* window);
    // For a recording or snapshot about to start: false, told in the log at
    // most once a minute with the number of those refused meanwhile, when
    // `bytes` more would eat into the reserve.
    bool diskHasRoom(std::uint64_t bytes = 0);
    // True when `bytes` more leave the reserve free, once retention made the
    // room it can.
    bool roomLeft(std::uint64_t bytes);
    // Recordings a crash or a power loss left unfinished become playable
    // again, repaired off the window's thread; logged once done.
    void repairUnfinishedRecordings();
    void logRepairs();
    // The files past the retention limits go, oldest first, on the sweep's
    // thread; each sweep that removed some is logged once done. Nothing
    // while retention is off.
    void sweepOldFiles();
    void startSweeping();
    void logSweeps();
    // With retention on, the oldest files go at once until `bytes` more leave
    // the reserve free; true when they then do.
    bool freeRoomFor(std::uint64_t bytes);
    // The index learns what retention removed.
    void forgetRemoved(const SweepResult& removed);

    // The event index (IndexHandlers): opened once the window is shown,
    // told of every measurement and every file made while monitoring (a
    // recording's end through followRecordingEnds), and what goes wrong with
    // it logged as it comes.
    void openEventIndex();
    void indexMeasurement(bool change);
    void indexEvent(std::string_view event, const std::string& file);
    void logIndexTroubles();

    // Home automation (HomeBusHandlers).
    void followHomeBus();
    // After every handler: the bus hears the state once it changed.
    void publishBusState();
    void followBusCommand(BusCommand command);
    std::string busState() const;
    bool alertAllowed(const std::string& kind);

    // Fewer false alarms (FalseAlarmHandlers).
    const IgnoreMask& ignoreMaskFor(int width, int height);
    void judgeMeasurement(const Measurement& m, const GreyPicture& reference, const IgnoreMask& ignored,
                          const Frame24& frame);
    void renewReference(const Frame24& frame);
    // A new reference or monitoring ended: light changes and runs start over.
    void restartFilter();
    void stopLightSettle();

    FormServices services_;
    HandlerRunner runner_;
    bool snapshotFailureShown_ = false;
    std::optional<std::int64_t> lastSeriesShotMs_;  // nowMs() of the latest snapshot of a series
    bool startPending_ = false;  // a start waits for the camera to answer
    bool unattendedTicks_ = false;  // ticked once the unattended start's camera answers
    bool unattendedRun_ = false;    // the pending start is the unattended one
    int startRetryMs_ = 0;          // the wait before the next unattended try; 0: none failed
    bool windowHidden_ = false;
    bool cameraLost_ = false;
    bool lossBoxShown_ = false;
    // The program is ending: nothing starts in the background that could not
    // be told in the log before the end.
    bool quitting_ = false;
    bool logFileFailed_ = false;
    EventGate gate_;
    std::unique_ptr<ClipInProgress> clip_;
    std::unique_ptr<TimerHost::Slot> clipPace_;
    std::unique_ptr<TimerHost::Slot> unattendedStart_;
    std::unique_ptr<TimerHost::Slot> startRetry_;
    std::unique_ptr<TimerHost::Slot> programNotesPoll_;
    std::unique_ptr<BackgroundRepair> repair_;
    std::unique_ptr<TimerHost::Slot> repairPoll_;
    RetentionLimits retention_;
    int preRollSeconds_ = 0;
    bool keepScreenOn_ = false;
    std::vector<EventListener*> listeners_;
    HomeBus* bus_ = nullptr;
    std::string busStateTold_;
    AlertCooldown cooldown_;
    std::unique_ptr<BackgroundSweep> sweep_;  // from the first sweep on
    std::unique_ptr<TimerHost::Slot> sweepPoll_;
    std::unique_ptr<TimerHost::Slot> sweepHourly_;
    std::optional<EventTracker> tracker_;  // with an index
    Frame24 measuredFrame_;                // the picture of the latest measurement
    std::unique_ptr<TimerHost::Slot> indexPoll_;
    GreyPicture paintedZones_;
    IgnoreMask ignoreMask_;  // the painted zones at the size last measured
    ChangeFilter filter_;
    std::unique_ptr<TimerHost::Slot> recordingEndPoll_;
    ThrottledNote reserveRefusals_;
    std::unique_ptr<TimerHost::Slot> lightSettle_;  // from a light change until it had time to settle
    bool lightSettled_ = false;

public:
    // Declared after the services and the runner they are built with.
    TTimer Timer1{services_.timers, 6000, false, timerEvent(&TForm1::Timer1, &TForm1::Timer1Timer)};
    TTimer Timer2{services_.timers, 1000, false, timerEvent(&TForm1::Timer2, &TForm1::Timer2Timer)};
    TTimer Timer3{services_.timers, 50, false, timerEvent(&TForm1::Timer3, &TForm1::Timer3Timer)};
    TTimer Timer4{services_.timers, 500, false, timerEvent(&TForm1::Timer4, &TForm1::Timer4Timer)};
    TTimer Timer5{services_.timers, 10000, false, timerEvent(&TForm1::Timer5, &TForm1::Timer5Timer)};
    TTimer Timer6{services_.timers, 1000, false, timerEvent(&TForm1::Timer6, &TForm1::Timer6Timer)};
    TTimer Timer7{services_.timers, 250, true, displayEvent(&TForm1::Timer7Timer)};

private:
    // Last, so that it goes first: no posted call finds the form half gone.
    ScopedPoster busPoster_{services_.poster};
};

}  // namespace varnok
