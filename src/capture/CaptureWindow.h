#pragma once

#include "capture/CaptureDialogs.h"
#include "capture/CaptureParms.h"
#include "capture/FrameSource.h"
#include "controls/Bounds.h"
#include "controls/Controls.h"
#include "controls/TimerHost.h"
#include "image/BitmapRecords.h"
#include "record/CompressedRecorder.h"
#include "record/Compression.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace varnok {

// A recording stopped and its file finished.
struct FinishedRecording {
    std::string file;
    RecordingEnd end;
};

// What a capture window works with: the cameras, the driver dialogs, the
// timers for its preview, and the panel it paints into.
struct CaptureHost {
    SourceCatalog& sources;
    CaptureDialogs& dialogs;
    TimerHost& timers;
    TPanel& panel;
    // Told when the connected camera stops delivering (true) and when its
    // frames come back (false), at the preview tick that sees it.
    std::function<void(bool lost)> signalChanged = {};
    // Told at each preview tick while a recording has ended by itself (a
    // write error, its folder gone, the reserve reached) until stop().
    std::function<void()> recordingEnded = {};
    // Free bytes that recordings leave on the disk; a recording keeps the
    // reserve it started with.
    std::uint64_t diskReserve = 0;
};

// The capture window in the preview panel: one typed operation per message
// the monitor sends it. It talks to at most one connected camera at a time
// and, while preview is on, paints that camera's newest frame into the panel
// once per preview interval, and only when a new frame has come. Frames it
// hands out stay valid after the camera is closed. Used on the UI thread
// only; the files of the recordings it stopped are finished on their
// recorders' threads, and a window destroyed meanwhile lets them finish on
// their own (RecordersLetGo).
class CaptureWindow {
public:
    CaptureWindow(CaptureHost host, Bounds bounds);
    ~CaptureWindow();
    CaptureWindow(const CaptureWindow&) = delete;
    CaptureWindow& operator=(const CaptureWindow&) = delete;

    // Connects the first camera that answers of the driver indexes in
    // `order`, each tried in the background in turn, while the UI thread goes
    // on. `done` runs on the UI thread, from a timer elapse (or before this
    // returns when every answer is known at once), with whether a camera
    // connected and, when none did, the first reason a camera gave ("no
    // permission"). A connected camera is released first.
    // A camera that offers `size` opens at it.
    using Connected = std::function<void(bool connected, const std::string& reason)>;
    void connectFirst(std::vector<int> order, std::optional<FrameSize> size, Connected done);
    bool connecting() const { return connect_ != nullptr; }
    // Connects the camera at the driver index and waits for its answer, for
    // a caller that may wait (a tool, a test).
    bool driverConnect(int driverIndex);
    // Releases the camera, or gives up connecting one (`done` is not called);
    // the panel keeps the last picture.
    void driverDisconnect();
    void setOverlay(bool on);
    void setPreview(bool on);
    void setPreviewRate(int msPerFrame);
    // Whether anyone can see the panel. While nobody can (the window hidden
    // or iconified) nothing is drawn, and a running preview's tick slows to
    // the watch for a lost camera and a recording that ended by itself; the
    // newest frame is drawn as soon as the panel is seen again.
    void setPanelSeen(bool seen);
    void setScale(bool on) { scale_ = on; }
    // Fills the frame size and 24-bit layout; leaves the record alone while
    // no camera is connected.
    void getVideoFormat(BitmapInfo& format) const;
    // Modal; a camera chosen at another index is connected in place of the
    // current one, in the background as connectFirst() does (the current
    // one again if the new one fails). False, and `done` is not called, when
    // nothing changes.
    bool dlgVideoSource(Connected done);
    // Modal; the camera opens anew at the frame size chosen, in the
    // background (at its current size again if it fails at the new one).
    // False, and `done` is not called, when nothing changes.
    bool dlgVideoFormat(Connected done);
    // Modal; the choice serves the following compressed recordings.
    void dlgVideoCompression();
    void setCompression(const Compression& compression) { compression_ = compression; }
    // For the following recordings.
    void setDiskReserve(std::uint64_t bytes) { host_.diskReserve = bytes; }
    // The camera's newest frame, at once; nothing when not connected or
    // while the camera is lost. Preview goes on.
    std::optional<Frame24> grabFrame();
    // The newest frame the camera delivered, shared and without waiting;
    // nothing when not connected.
    NumberedFrame newestFrame() const { return source_ ? source_->newest() : NumberedFrame{}; }
    // The sequence settings; a connect sets the frame period to the camera's.
    void getSequenceSetup(CaptureParms& parms) const { parms = sequenceSetup_; }
    void setSequenceSetup(const CaptureParms& parms) { sequenceSetup_ = parms; }
    // Ignored while a recording runs: the running file stays whole.
    void setCaptureFile(std::string path);
    // Starts recording the camera into the capture file with the chosen
    // compression, in the background; returns at once. Ignored while a
    // recording runs or no camera is connected. Throws FileWriteError when
    // the file cannot be created.
    void sequence();
    // Ends the recording and returns at once; its file is finished in the
    // background, and a new recording may start meanwhile.
    void stop();
    // The recordings whose files were finished since the last call, oldest
    // first, with what ended each early, if anything did.
    std::vector<FinishedRecording> takeFinished();
    // Some stopped recording's file is still being finished.
    bool finishing() const { return !finishing_.empty(); }
    // Has the camera keep the `seconds` before a change as its frames come,
    // for the recording a change would start: at `framesPerSecond`, or, with
    // 0, at the rate of a compressed recording, which then begins with them.
    // 0 seconds keeps nothing. Holds for the cameras connected later too.
    void keepPreRoll(int seconds, double framesPerSecond);
    // The kept frames of the seconds before the newest, oldest first, taken
    // out of the camera; nothing when none is connected.
    std::vector<NumberedFrame> takePreRoll() { return source_ ? source_->takePreRoll() : std::vector<NumberedFrame>{}; }

    // Not a message: moves and sizes the window inside its panel.
    void setWindowPos(Bounds bounds);

    bool connected() const { return source_ != nullptr; }
    // The connected camera stopped delivering and is being reconnected.
    bool cameraLost() const { return source_ && source_->lost(); }
    // How the connected camera delivers ("MJPEG 1280x720 30"), if it says.
    std::string streamFormat() const { return source_ ? source_->streamFormat() : std::string(); }
    int driverIndex() const { return driverIndex_; }
    int previewRateMs() const { return previewRateMs_; }
    bool scale() const { return scale_; }
    const Bounds& bounds() const { return bounds_; }
    const Compression& compression() const { return compression_; }
    const std::string& captureFile() const { return captureFile_; }
    bool recording() const { return recorder_ != nullptr; }

private:
    struct PendingConnect {
        std::vector<int> order;  // still to try, the next first
        std::unique_ptr<FrameSource> source;
        std::optional<FrameSize> size;
        int driverIndex = -1;
        std::string reason;
        Connected done;
    };

    void advanceConnect();
    bool startNextIndex();
    void finishConnect(bool connected);
    void useSource(std::unique_ptr<FrameSource> source, int driverIndex);
    void applyPreRoll();
    bool previewing() const;
    void updatePreviewTimer();
    void previewTick();
    void watchCamera();
    void paintNewest();

    CaptureHost host_;
    Bounds bounds_;
    std::unique_ptr<FrameSource> source_;
    int driverIndex_ = -1;
    bool overlay_ = false;
    bool preview_ = false;
    bool panelSeen_ = true;
    int previewRateMs_ = 0;
    int runningRateMs_ = 0;  // 0 while the preview timer is stopped
    bool scale_ = false;
    std::shared_ptr<const CameraFrame> lastPainted_;
    bool signalLost_ = false;
    std::unique_ptr<PendingConnect> connect_;
    std::unique_ptr<TimerHost::Slot> previewTimer_;
    std::unique_ptr<TimerHost::Slot> connectPoll_;
    CaptureParms sequenceSetup_{};
    Compression compression_;
    std::string captureFile_;
    std::unique_ptr<CompressedRecorder> recorder_;
    struct Finishing {
        std::string file;
        std::unique_ptr<CompressedRecorder> recorder;
    };
    std::vector<Finishing> finishing_;  // oldest first
    int preRollSeconds_ = 0;
    double preRollRate_ = 0;  // 0: a compressed recording's
};

// The existence test that stands in front of every message.
inline bool IsWindow(const CaptureWindow* window)
{
    return window != nullptr;
}

// Sends one message: runs the operation only when the window exists. A
// skipped message returns a default result (false, nothing).
template <typename Op, typename... Args>
auto SendCapture(CaptureWindow* window, Op op, Args&&... args)
{
    using Result = std::invoke_result_t<Op, CaptureWindow&, Args...>;
    if (!IsWindow(window)) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    return std::invoke(op, *window, std::forward<Args>(args)...);
}

// Moving a window that does not exist changes nothing.
inline void SetWindowPos(CaptureWindow* window, Bounds bounds)
{
    if (window)
        window->setWindowPos(bounds);
}

}  // namespace varnok
