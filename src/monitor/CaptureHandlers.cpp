#include "capture/CaptureError.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"
#include "monitor/WindowTexts.h"
#include "record/WritableFolder.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace varnok {
namespace {
constexpr Bounds kPanelArea{0, 0, 320, 240};

// Driver indexes in the order they are tried: the chosen one first.
std::vector<int> driverOrder(int chosen)
{
    std::vector<int> order;
    if (chosen >= 0 && chosen < kDriverCount)
        order.push_back(chosen);
    for (int index = 0; index < kDriverCount; ++index)
        if (index != chosen)
            order.push_back(index);
    return order;
}

// After a driver dialog the reference is sampled again, once the new
// settings had their warm-up; without a running camera there is nothing to
// sample, and its next start warms up anew.
void sampleReferenceAgain(TForm1& form)
{
    if (form.state.Capturing == 1)
        form.Timer1.setEnabled(true);
}
}  // namespace

// A start connects in the background; its steps end once the camera
// answered, and a press meanwhile stops it as it stops a running capture.
void TForm1::BitBtn5Click()
{
    if (state.Capturing == 1 || startPending_) {
        stopCapture();
        endCaptureChange();
    } else {
        startCapture();
    }
}

// What every press ends with, once capture is on or off.
void TForm1::endCaptureChange()
{
    Label9.setCaption(" ");
    Label29.setCaption(" ");
    stopWorkTimers();
    untickModes();
}

void TForm1::stopCapture()
{
    startPending_ = false;
    unattendedTicks_ = false;  // whoever stops has taken over from the unattended start
    unattendedRun_ = false;
    startRetry_->stop();
    startRetryMs_ = 0;
    Panel1.setNotice("");
    SendCapture(state.CaptureWnd.get(), &CaptureWindow::driverDisconnect);
    followRecordingEnds();
    BitBtn5.setCaption(std::string(kStartCaption));
    state.Capturing = 0;
    stopWorkTimers();
    CheckBox2.setEnabled(false);
    CheckBox5.setEnabled(false);
    log(logtext::kCaptureStopped);
    untickModes();
}

void TForm1::startCapture()
{
    // Only the newest capture window is used; the old one releases its camera
    // before the new one looks for it.
    state.CaptureWnd.reset();
    startRetry_->stop();
    cameraLost_ = false;
    lossBoxShown_ = false;
    auto signalChanged = [this](bool lost) { runEvent([this, lost] { lost ? cameraLost() : cameraBack(); }); };
    auto recordingEnded = [this] { runEvent([this] { Timer5Timer(); }); };
    state.CaptureWnd = std::make_unique<CaptureWindow>(
        CaptureHost{services_.cameras, services_.captureDialogs, services_.timers, Panel1, signalChanged,
                    recordingEnded, services_.diskReserve},
        Bounds{0, 0, state.WindowWidth, state.WindowHeight});
    state.CaptureWnd->setPanelSeen(!windowHidden_);
    applyPreRoll();
    startPending_ = true;
    Panel1.setNotice(std::string(kConnectingNotice));
    const FrameSize size = cameraChoice.frameSize;
    state.CaptureWnd->connectFirst(driverOrder(cameraChoice.driverIndex), size.width > 0 ? std::optional(size) : std::nullopt,
                         [this](bool on, const std::string& reason) {
                             runEvent([this, on, reason] { connected(on, reason); });
                         });
}

void TForm1::setWindowHidden(bool hidden)
{
    windowHidden_ = hidden;
    SendCapture(state.CaptureWnd.get(), &CaptureWindow::setPanelSeen, !hidden);
}

void TForm1::reserveDisk(std::uint64_t bytes)
{
    services_.diskReserve = bytes;
    if (state.CaptureWnd)
        state.CaptureWnd->setDiskReserve(bytes);
}

// The rest of a start, once the camera answered or none did.
void TForm1::connected(bool on, const std::string& reason)
{
    startPending_ = false;
    Panel1.setNotice("");
    const bool unattended = std::exchange(unattendedRun_, false);
    if (on)
        startPreview();
    else
        failStart(reason, unattended || windowHidden_);
    endCaptureChange();
    if (std::exchange(unattendedTicks_, false) && on)
        tickUnattendedModes();
    if (on || !unattended)
        startRetryMs_ = 0;
    else
        waitForCamera();
}

void TForm1::startPreview()
{
    CaptureWindow* window = state.CaptureWnd.get();
    SendCapture(window, &CaptureWindow::setCompression, cameraChoice.compression);
    SendCapture(window, &CaptureWindow::setOverlay, true);
    SendCapture(window, &CaptureWindow::setPreview, true);
    state.PreviewFps = TrackBar1.position();
    SendCapture(window, &CaptureWindow::setPreviewRate, 1000 / state.PreviewFps);
    showPreviewRate();
    SendCapture(window, &CaptureWindow::getVideoFormat, state.VideoFormat);
    Label13.setCaption(sizeText(state.VideoFormat.bmiHeader.biWidth, state.VideoFormat.bmiHeader.biHeight));
    SetWindowPos(window, kPanelArea);
    SendCapture(window, &CaptureWindow::setScale, true);
    state.Capturing = 1;
    BitBtn5.setCaption(std::string(kStopCaption));
    log(logtext::kStarting);
    if (const std::string format = window->streamFormat(); !format.empty())
        log(logtext::cameraFormat(format));
    Timer4.setEnabled(true);
    log(logtext::kWarmingUp);
    CheckBox2.setEnabled(true);
    Timer2.setInterval(1000 / state.DetectFps);
    Timer3.setInterval(1000 / state.DetectFps);
    untickModes();
}

void TForm1::failStart(const std::string& reason, bool quiet)
{
    const bool firstTry = startRetryMs_ == 0;
    const std::string box = std::string(kConnectFailedBox) + (reason.empty() ? "" : "\n" + reason);
    if (!quiet)
        services_.dialogs.messageBox(kApplicationTitle, box, BoxIcon::None);
    else if (firstTry)
        services_.dialogs.desktopNotice(kApplicationTitle, box);
    state.Capturing = 0;
    BitBtn5.setCaption(std::string(kStartCaption));
    CheckBox2.setEnabled(false);
    stopWorkTimers();
    if (firstTry || !quiet) {
        log(logtext::kConnectFailed);
        if (!reason.empty())
            log(reason);
    }
    untickModes();
}

void TForm1::stopWorkTimers()
{
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
    Timer5.setEnabled(false);
}

void TForm1::untickModes()
{
    CheckBox2.setChecked(false);
    CheckBox3.setChecked(false);
    CheckBox4.setChecked(false);
    CheckBox5.setChecked(false);
}

void TForm1::TrackBar1Change()
{
    state.PreviewFps = TrackBar1.position();
    if (state.Capturing == 1)
        SendCapture(state.CaptureWnd.get(), &CaptureWindow::setPreviewRate, 1000 / state.PreviewFps);
    showPreviewRate();
}

// The driver's dialogs wait for a camera that is still answering: they and
// the reference they arm come once capture runs. The camera they choose
// opens in the background; the rest of the handler follows once it answered.
void TForm1::BitBtn2Click()
{
    if (startPending_ || SendCapture(state.CaptureWnd.get(), &CaptureWindow::connecting))
        return;
    log(logtext::kSourceDialog);
    stopWorkTimers();
    reopenAfter(&CaptureWindow::dlgVideoSource, [this] { sourceChosen(); });
}

void TForm1::sourceChosen()
{
    CaptureWindow* window = state.CaptureWnd.get();
    if (window && window->connected())
        cameraChoice.driverIndex = window->driverIndex();
    SendCapture(window, &CaptureWindow::getVideoFormat, state.VideoFormat);
    SendCapture(window, &CaptureWindow::setScale, true);
    state.WindowHeight = state.VideoFormat.bmiHeader.biHeight;
    state.WindowWidth = state.VideoFormat.bmiHeader.biWidth;
    Label13.setCaption(sizeText(state.WindowWidth, state.WindowHeight));
    sampleReferenceAgain(*this);
}

void TForm1::BitBtn3Click()
{
    if (startPending_ || SendCapture(state.CaptureWnd.get(), &CaptureWindow::connecting))
        return;
    log(logtext::kFormatDialog);
    stopWorkTimers();
    reopenAfter(&CaptureWindow::dlgVideoFormat, [this] { formatChosen(); });
}

void TForm1::formatChosen()
{
    CaptureWindow* window = state.CaptureWnd.get();
    SendCapture(window, &CaptureWindow::getVideoFormat, state.VideoFormat);
    if (window && window->connected())
        cameraChoice.frameSize = {state.VideoFormat.bmiHeader.biWidth, state.VideoFormat.bmiHeader.biHeight};
    SetWindowPos(window, kPanelArea);
    state.WindowHeight = state.VideoFormat.bmiHeader.biHeight;
    state.WindowWidth = state.VideoFormat.bmiHeader.biWidth;
    Label13.setCaption(sizeText(state.WindowWidth, state.WindowHeight));
    log(logtext::resolutionChanged(Label13.caption()));
    sampleReferenceAgain(*this);
}

// A recording of the camera that closes ends as any other; a camera that
// answers none of the tries ends capture as a failed start does.
void TForm1::reopenAfter(bool (CaptureWindow::*dialog)(CaptureWindow::Connected), const std::function<void()>& then)
{
    CaptureWindow* window = state.CaptureWnd.get();
    const auto answered = [this, then](bool on, const std::string& reason) {
        runEvent([this, on, reason, then] {
            Panel1.setNotice("");
            if (on)
                then();
            else
                failStart(reason, nobodyWatching());
        });
    };
    const bool reopening = window && (window->*dialog)(answered);
    followRecordingEnds();
    if (!reopening)
        then();
    else if (window->connecting())
        Panel1.setNotice(std::string(kConnectingNotice));
}

void TForm1::BitBtn4Click()
{
    SendCapture(state.CaptureWnd.get(), &CaptureWindow::dlgVideoCompression);
    if (state.CaptureWnd)
        cameraChoice.compression = state.CaptureWnd->compression();
    if (CheckBox2.checked()) {
        CheckBox5.setEnabled(true);
        state.CompressorChosen = 1;
    } else {
        CheckBox5.setEnabled(false);
    }
}

void TForm1::BitBtn1Click()
{
    const std::string title = std::string(kFolderBrowserTitle) + services_.defaultSaveFolder;
    std::string folder = services_.dialogs.chooseFolder(title, services_.defaultSaveFolder);
    // Found out now rather than at the first event, when nobody may be there
    // to see the recording fail.
    if (!folder.empty() && !canWriteIn(folder))
        throw std::runtime_error(folderNotWritable(folder));
    useSaveFolder(std::move(folder));
}

void TForm1::useSaveFolder(std::string folder)
{
    Edit4.setText(folder);
    state.SavePath = std::move(folder);
}

void TForm1::GrabFrame(TImage& holder, bool /*to24bit*/)
{
    CaptureWindow* window = state.CaptureWnd.get();
    if (!IsWindow(window))
        throw CaptureError("擷取影像失敗：攝影機尚未啟動");
    std::optional<Frame24> frame = SendCapture(window, &CaptureWindow::grabFrame);
    if (frame) {
        holder.picture = std::move(*frame);
        return;
    }
    std::rethrow_exception(missingFrameError(window));
}

std::exception_ptr TForm1::missingFrameError(CaptureWindow* window)
{
    if (!SendCapture(window, &CaptureWindow::cameraLost))
        return std::make_exception_ptr(CaptureError("擷取影像失敗：攝影機沒有送出新的影像"));
    cameraLost();
    if (std::exchange(lossBoxShown_, true) || nobodyWatching())
        return std::make_exception_ptr(QuietAbort());
    // The camera comes back on its own; the box must not hold 停止 meanwhile.
    return std::make_exception_ptr(NoticeError("擷取影像失敗：攝影機訊號中斷，正在重新連接"));
}

// Frames stopping is an event of the camera, told once; the ticks that need
// frames pause meanwhile.
void TForm1::cameraLost()
{
    if (cameraLost_)
        return;
    cameraLost_ = true;
    log(logtext::kCameraLost);
    if (nobodyWatching())
        services_.dialogs.desktopNotice(kApplicationTitle, logtext::kCameraLost);
    tellEvent("camera-lost", stampNow());
    Label29.setCaption(std::string(kCameraLostState));
}

// A fresh reference is sampled after the warm-up period: the scene, or the
// camera's view of it, may have changed while it was away.
void TForm1::cameraBack()
{
    if (!cameraLost_)
        return;
    cameraLost_ = false;
    lossBoxShown_ = false;
    log(logtext::kCameraBack);
    if (nobodyWatching())
        services_.dialogs.desktopNotice(kApplicationTitle, logtext::kCameraBack);
    tellEvent("camera-back", stampNow());
    Label29.setCaption(" ");
    if (!CheckBox2.checked())
        return;
    state.ReferenceTaken = 0;
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
    Timer1.setEnabled(false);
    Timer1.setEnabled(true);
}

}  // namespace varnok
