/*
 * Holds at most one camera in use and runs connecting, preview and recording on it with the host's
 * timers. A connect request becomes a list of indexes tried in turn; useSource makes the first
 * that connects current, and driverDisconnect lets it go again. The preview timer paints new
 * frames and also watches for a lost signal or a recording that ended early. A stopped recorder
 * moves to finishing_, from which takeFinished hands out its result once it is done.
 */
#include "capture/CaptureWindow.h"

#include "record/RecordersLetGo.h"

#include <algorithm>

namespace varnok {
namespace {
constexpr int kDriverCount = 10;
constexpr const char* kSignalLost = "攝影機訊號中斷...";
// How often a camera being connected is asked how it is going.
constexpr int kConnectPollMs = 20;
// How often an unseen panel's camera is watched for a loss.
constexpr int kUnseenWatchMs = 500;
}  // namespace

CaptureWindow::CaptureWindow(CaptureHost host, Bounds bounds)
    : host_(host),
      bounds_(bounds),
      previewTimer_(host.timers.createSlot([this] { previewTick(); })),
      connectPoll_(host.timers.createSlot([this] { advanceConnect(); }))
{
}

CaptureWindow::~CaptureWindow()
{
    // Comes before the loop: it stops a running recorder and so moves it into finishing_, where
    // the loop finds it.
    driverDisconnect();
    for (Finishing& recording : finishing_)
        finishInBackground(std::move(recording.recorder));
}

void CaptureWindow::connectFirst(std::vector<int> order, std::optional<FrameSize> size, Connected done)
{
    // The current camera is let go before another is tried, so a failure leaves none in use. A
    // connect still pending is dropped without its done being called.
    driverDisconnect();
    connect_ = std::make_unique<PendingConnect>();
    connect_->order = std::move(order);
    connect_->size = size;
    connect_->done = std::move(done);
    advanceConnect();
}

// Tries the indexes in turn as far as their answers are known now; the
// poll comes back for a camera still connecting.
void CaptureWindow::advanceConnect()
{
    // A camera that fails at once does not wait for the poll: with the order {2, 0}, a failed 2 is
    // dropped and 0 is started in the same call.
    while (connect_ && (connect_->source || startNextIndex())) {
        PendingConnect& pending = *connect_;
        switch (pending.source->connectState()) {
        case ConnectState::Connecting:
            connectPoll_->start(kConnectPollMs);
            return;
        case ConnectState::Failed:
            // The first reason given is kept, so when all of {2, 0} fail, done hears why 2 did
            // rather than 0.
            if (pending.reason.empty())
                pending.reason = pending.source->openError();
            pending.source.reset();
            break;
        case ConnectState::Connected:
            return finishConnect(true);
        }
    }
    if (connect_)
        finishConnect(false);
}

// The camera at the next index there is starts connecting; false when no
// index is left.
bool CaptureWindow::startNextIndex()
{
    PendingConnect& pending = *connect_;
    // Indexes with no source behind them are passed over without a reason; if none has one, done
    // gets false and an empty text.
    while (!pending.source && !pending.order.empty()) {
        pending.driverIndex = pending.order.front();
        pending.order.erase(pending.order.begin());
        pending.source = host_.sources.sourceAt(pending.driverIndex);
    }
    if (!pending.source)
        return false;
    pending.source->startOpen(pending.size);
    return true;
}

// `done` may start all over: the pending connect is out of the way first.
void CaptureWindow::finishConnect(bool connected)
{
    // The local also keeps the callback and what it captured alive while it runs, even if it
    // starts another connect.
    const std::unique_ptr<PendingConnect> finished = std::move(connect_);
    connectPoll_->stop();
    if (connected)
        useSource(std::move(finished->source), finished->driverIndex);
    finished->done(connected, connected ? std::string() : finished->reason);
}

bool CaptureWindow::driverConnect(int driverIndex)
{
    driverDisconnect();
    auto source = host_.sources.sourceAt(driverIndex);
    // Opens within this call, without the poll. On failure no camera is in use, as the former one
    // is already gone.
    if (!source || !source->open())
        return false;
    useSource(std::move(source), driverIndex);
    return true;
}

void CaptureWindow::useSource(std::unique_ptr<FrameSource> source, int driverIndex)
{
    source_ = std::move(source);
    driverIndex_ = driverIndex;
    // 25 frames a second give 40000 microseconds. A camera that reports no rate leaves the former
    // value standing.
    if (const double fps = source_->framesPerSecond(); fps > 0)
        sequenceSetup_.dwRequestMicroSecPerFrame = static_cast<std::uint32_t>(1e6 / fps);
    signalLost_ = false;
    host_.panel.setNotice("");
    // The pre-roll is asked for per source, so each new camera must be told the window's setting
    // again.
    applyPreRoll();
    updatePreviewTimer();
}

void CaptureWindow::driverDisconnect()
{
    if (connect_) {
        connect_.reset();  // the camera being connected lets go by itself
        connectPoll_->stop();
    }
    stop();  // the recorder reads the camera: it goes first
    if (source_)
        source_->close();
    source_.reset();
    driverIndex_ = -1;
    lastPainted_.reset();
    updatePreviewTimer();
}

void CaptureWindow::setOverlay(bool on)
{
    overlay_ = on;
    updatePreviewTimer();
}

void CaptureWindow::setPreview(bool on)
{
    preview_ = on;
    updatePreviewTimer();
}

void CaptureWindow::setPreviewRate(int msPerFrame)
{
    previewRateMs_ = msPerFrame;
    updatePreviewTimer();
}

void CaptureWindow::setPanelSeen(bool seen)
{
    if (seen == panelSeen_)
        return;
    panelSeen_ = seen;
    // Forgotten so that a frame painted before the panel was hidden is painted again when it is
    // seen.
    lastPainted_.reset();
    updatePreviewTimer();
    // What came while unseen is drawn at once, not after a tick that a slow
    // preview rate may leave a second away.
    if (seen && previewing() && !signalLost_)
        paintNewest();
}

void CaptureWindow::setWindowPos(Bounds bounds)
{
    bounds_ = bounds;
    lastPainted_.reset();  // repaint in the new place
}

void CaptureWindow::getVideoFormat(BitmapInfo& format) const
{
    // Without a camera the caller's format is left as it was.
    if (!source_)
        return;
    const FrameSize size = source_->frameSize();
    BitmapInfoHeader& header = format.bmiHeader;
    header.biSize = sizeof(BitmapInfoHeader);
    header.biWidth = size.width;
    header.biHeight = size.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = 0;
    // Counted in whole rows of Frame24's stride, not as width times three.
    header.biSizeImage = static_cast<std::uint32_t>(Frame24::strideFor(size.width) * size.height);
}

// True only when a new connect has started; when it returns false, done is not called.
bool CaptureWindow::dlgVideoSource(Connected done)
{
    if (!source_)
        return false;
    std::vector<SourceEntry> sources;
    for (int index = 0; index < kDriverCount; ++index) {
        // Indexes without a name are left out, so an entry's place in the list can differ from its
        // driver index.
        if (auto name = host_.sources.nameAt(index))
            sources.push_back({index, std::move(*name)});
    }
    const int current = driverIndex_;
    std::optional<int> chosen;
    {
        // The controls let go of the device before another opens it.
        const std::unique_ptr<CameraControls> controls = source_->controls();
        chosen = host_.dialogs.chooseSource(sources, current, controls.get());
    }
    if (!chosen || *chosen == current)
        return false;
    // The former camera stands second: if the chosen one fails, the window goes back to it and
    // done hears true.
    connectFirst({*chosen, current}, std::nullopt, std::move(done));
    return true;
}

bool CaptureWindow::dlgVideoFormat(Connected done)
{
    if (!source_)
        return false;
    const FrameSize current = source_->frameSize();
    const auto chosen = host_.dialogs.chooseFrameSize(source_->offeredSizes(), current);
    if (!chosen || *chosen == current)
        return false;
    const int index = driverIndex_;
    // If the camera does not connect at the new size, it is tried once more at the former one.
    // That second try carries the caller's own done, so it cannot loop.
    connectFirst({index}, *chosen, [this, index, current, done](bool connected, const std::string& reason) {
        if (connected)
            done(true, reason);
        else
            connectFirst({index}, current, done);
    });
    return true;
}

void CaptureWindow::dlgVideoCompression()
{
    if (const auto chosen = host_.dialogs.chooseCompression(compression_))
        compression_ = *chosen;
}

std::optional<Frame24> CaptureWindow::grabFrame()
{
    if (!source_)
        return std::nullopt;
    return source_->grab();
}

void CaptureWindow::setCaptureFile(std::string path)
{
    // The path holds still while recording, because stop() files the recording under it.
    if (!recorder_)
        captureFile_ = std::move(path);
}

void CaptureWindow::sequence()
{
    if (recorder_ || !source_)
        return;
    recorder_ = std::make_unique<CompressedRecorder>(captureFile_, *source_, compression_, host_.diskReserve,
                                                     source_->takePreRoll());
}

void CaptureWindow::stop()
{
    if (!recorder_)
        return;
    // The recorder may still be at work after this, so it is kept in finishing_ until it says it
    // has finished. A new sequence() can start meanwhile.
    recorder_->finish();
    finishing_.push_back({captureFile_, std::move(recorder_)});
}

std::vector<FinishedRecording> CaptureWindow::takeFinished()
{
    std::vector<FinishedRecording> finished;
    // Each recording is reported once, in the order they were stopped among those done; the others
    // stay for a later call.
    std::erase_if(finishing_, [&finished](const Finishing& recording) {
        if (!recording.recorder->finished())
            return false;
        finished.push_back({recording.file, recording.recorder->end()});
        return true;
    });
    return finished;
}

void CaptureWindow::keepPreRoll(int seconds, double framesPerSecond)
{
    preRollSeconds_ = seconds;
    preRollRate_ = framesPerSecond;
    applyPreRoll();
}

void CaptureWindow::applyPreRoll()
{
    // A rate of zero or less means the rate a recorder would use for this camera.
    if (source_)
        source_->keepPreRoll(preRollSeconds_,
                             preRollRate_ > 0 ? preRollRate_ : CompressedRecorder::framesPerSecondOf(*source_));
}

bool CaptureWindow::previewing() const
{
    return (preview_ || overlay_) && source_ && previewRateMs_ > 0;
}

void CaptureWindow::updatePreviewTimer()
{
    // Zero stands for no timer. Unseen, a preview of 40 ms slows to 500, while one of 1000 stays
    // at 1000.
    const int rate = !previewing() ? 0 : panelSeen_ ? previewRateMs_ : std::max(previewRateMs_, kUnseenWatchMs);
    // An unchanged rate leaves the running timer alone, so that repeated calls do not put off its
    // next tick.
    if (rate == runningRateMs_)
        return;
    runningRateMs_ = rate;
    if (rate > 0)
        previewTimer_->start(rate);
    else
        previewTimer_->stop();
}

void CaptureWindow::previewTick()
{
    if (!source_)
        return;
    // Runs for an unseen panel too, and before the painting, so that a signal just lost already
    // stops this tick's paint.
    watchCamera();
    if (panelSeen_ && !signalLost_)
        paintNewest();
}

void CaptureWindow::watchCamera()
{
    // Told again at each tick for as long as the ended recorder has not been stopped.
    if (recorder_ && recorder_->endedEarly() && host_.recordingEnded)
        host_.recordingEnded();
    // Only a change is passed on, so the notice and the host's callback come once per loss and
    // once per return.
    if (const bool lost = source_->lost(); lost != signalLost_) {
        signalLost_ = lost;
        host_.panel.setNotice(lost ? kSignalLost : "");
        if (host_.signalChanged)
            host_.signalChanged(lost);
    }
}

void CaptureWindow::paintNewest()
{
    auto frame = source_->newest().frame;
    // A camera slower than the timer gives the same frame again, which is not repainted. Resetting
    // lastPainted_ is how other methods force a repaint.
    if (!frame || frame == lastPainted_)
        return;
    lastPainted_ = frame;
    host_.panel.paint({std::move(frame), bounds_, scale_});
}

}  // namespace varnok
