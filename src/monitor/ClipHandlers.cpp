#include "controls/NumberText.h"
#include "controls/TimeFormat.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"
#include "record/EventFile.h"
#include "record/TMyAVI.h"

#include <chrono>
#include <climits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace varnok {
namespace {

constexpr int kClipFrameMs = 1000 / kClipFramesPerSecond;
constexpr int kClipClosePollMs = 10;

// The index of the last frame of a clip of Edit3 seconds: seconds x 10.
std::int32_t lastClipFrame(const std::string& edit3)
{
    const std::int32_t seconds = wholeNumber(edit3);
    if (seconds > INT32_MAX / kClipFramesPerSecond || seconds < INT32_MIN / kClipFramesPerSecond)
        throw std::out_of_range("最大紀錄時間 " + edit3 + " 秒太長");
    return seconds * kClipFramesPerSecond;
}

// The kept frames from before the change that fit the clip.
std::vector<std::shared_ptr<const CameraFrame>> preRollOfSize(const std::vector<NumberedFrame>& kept, FrameSize size)
{
    std::vector<std::shared_ptr<const CameraFrame>> frames;
    for (const NumberedFrame& frame : kept)
        if (frame.frame->size() == size)
            frames.push_back(frame.frame);
    return frames;
}

}  // namespace

void TForm1::CheckBox4Click()
{
    applyPreRoll();
    if (CheckBox3.checked()) {
        CheckBox5.setEnabled(false);
    } else if (CheckBox4.checked()) {
        CheckBox5.setEnabled(false);
        log(logtext::frameSequenceModeOn(wholeNumber(Edit3.text())));
    } else {
        CheckBox5.setEnabled(true);
        log(logtext::kFrameSequenceModeOff);
    }
}

// The clip is taken in true time, one frame each 100 ms, the newest the
// camera has (a slower camera's frame again), while the window goes on; the
// writes run on the clip writer's thread. No other handler runs until the
// file is closed.
void TForm1::recordFrameSequence()
{
    if (!diskHasRoom())
        return;
    auto avi = std::make_unique<TMyAVI>(services_.dialogs);
    const std::string stamp = eventStamp(services_.clock.localNow());
    Label9.setCaption(stamp);
    avi->Rate = kClipFramesPerSecond;
    avi->Width = state.VideoFormat.bmiHeader.biWidth;
    avi->Height = state.VideoFormat.bmiHeader.biHeight;
    log(logtext::eventStarted(stamp));
    const std::string path = eventFilePath(state.SavePath, services_.defaultSaveFolder, stamp, ".avi");
    avi->OpenAVIFile(path, TMyAVI::kCreate);
    std::int32_t last = 0;
    try {
        last = lastClipFrame(Edit3.text());
    } catch (...) {
        avi->DiscardIfEmpty();
        throw;
    }
    clip_ = std::make_unique<ClipInProgress>();
    clip_->size = {avi->Width, avi->Height};
    clip_->frameBytes = avi->FrameFormat.biSizeImage;
    clip_->framesLeft = last < 0 ? 0 : last + 1;
    auto preRoll = preRollOfSize(SendCapture(state.CaptureWnd.get(), &CaptureWindow::takePreRoll), clip_->size);
    if (!preRoll.empty() && !roomLeft(clip_->frameBytes * (preRoll.size() + 1)))
        preRoll.clear();  // the reserve stays whole: the clip begins at the change, and likely ends there
    clip_->writer = std::make_unique<ClipWriter>(std::move(avi), std::move(preRoll));
    clip_->path = path;
    gate_.close();
    tellEvent("clip-start", stamp, path);
    clipPace_->start(kClipFrameMs);
    clipTick();  // the first frame at once
}

void TForm1::clipTick()
{
    ClipInProgress& clip = *clip_;
    if (clip.closing) {
        if (clip.writer->finished())
            closeClip();
    } else if (std::exception_ptr error = clip.writer->error()) {
        endClip(true, error);
    } else if (clip.framesLeft == 0) {
        endClip(false);
    } else {
        takeClipFrame(clip);
    }
}

void TForm1::takeClipFrame(ClipInProgress& clip)
{
    CaptureWindow* window = state.CaptureWnd.get();
    const NumberedFrame newest = SendCapture(window, &CaptureWindow::newestFrame);
    if (!newest.frame || SendCapture(window, &CaptureWindow::cameraLost))
        return endClip(true, missingFrameError(window));
    if (newest.frame->size() != clip.size) {
        log(logtext::kClipEndedBySizeChange);
        return endClip(true);
    }
    if (!roomLeft(clip.frameBytes * (clip.writer->waiting() + 1))) {
        log(logtext::kDiskFull);
        return endClip(true);  // a short clip, closed whole
    }
    clip.writer->write(newest.frame);
    clip.last = newest.frame;
    if (--clip.framesLeft == 0)
        endClip(false);
}

// The file is completed on the writer's thread; the pace ticks, quicker now,
// wait for it.
void TForm1::endClip(bool early, std::exception_ptr failure)
{
    clip_->closing = true;
    clip_->endedEarly = early;
    clip_->failure = std::move(failure);
    clip_->writer->finish();
    clipPace_->start(kClipClosePollMs);
}

// The events that came meanwhile run now; then the reason the clip ended
// early, if it was an error, is shown as the handler's would have been.
void TForm1::closeClip()
{
    clipPace_->stop();
    const std::exception_ptr failure = settleClip();
    gate_.open([this](const EventGate::Event& event) { runner_.run(event); });
    if (failure)
        std::rethrow_exception(failure);
}

std::exception_ptr TForm1::settleClip()
{
    const std::unique_ptr<ClipInProgress> clip = std::move(clip_);
    const std::exception_ptr failure = clip->failure ? clip->failure : clip->writer->error();
    const bool cutShort = clip->endedEarly || failure;
    if (cutShort)
        clip->writer->clip().DiscardIfEmpty();  // one without a frame is not worth keeping
    if (!cutShort || clip->writer->clip().FrameIndex > 0)  // the file is there
        tellEvent("clip-end", stampNow(), clip->path);
    sweepOldFiles();
    if (clip->last)
        Image5.picture = clip->last->bitmap();
    return failure;
}

// The program ends: the clip keeps what it has, and the events held for it
// never run. The writer has at most its queue and the index left to write.
void TForm1::cutClipForQuit()
{
    if (!clip_->closing)
        endClip(true);
    clipPace_->stop();
    while (!clip_->writer->finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(kClipClosePollMs));
    if (const std::exception_ptr failure = settleClip())
        std::rethrow_exception(failure);
}

}  // namespace varnok
