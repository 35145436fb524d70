#pragma once

#include "capture/CaptureRecords.h"
#include "capture/FrameSource.h"
#include "monitor/Bounds.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace varnok {

// The capture window in the preview panel: one typed operation per message
// the monitor sends it. It talks to at most one connected source at a time.
// Used on the UI thread only.
class CaptureWindow {
public:
    CaptureWindow(SourceCatalog& sources, Bounds bounds);
    ~CaptureWindow();
    CaptureWindow(const CaptureWindow&) = delete;
    CaptureWindow& operator=(const CaptureWindow&) = delete;

    // Connects the source at the driver index; true only when it delivers a
    // frame. A connected source is released first.
    bool driverConnect(int driverIndex);
    void driverDisconnect();
    void setOverlay(bool on) { overlay_ = on; }
    void setPreview(bool on) { preview_ = on; }
    void setPreviewRate(int msPerFrame) { previewRateMs_ = msPerFrame; }
    void setScale(bool on) { scale_ = on; }
    // Fills the frame size and 24-bit layout; leaves the record alone while
    // no source is connected.
    void getVideoFormat(BitmapInfo& format) const;
    // A fresh frame, newer than the previous grab; nothing when not connected
    // or when the source delivers none in time. Preview is not interrupted.
    std::optional<Frame24> grabFrame();
    void getSequenceSetup(CaptureParms& parms) const { parms = sequenceSetup_; }
    void setSequenceSetup(const CaptureParms& parms) { sequenceSetup_ = parms; }
    void setCaptureFile(std::string path) { captureFile_ = std::move(path); }

    // Not a message: moves and sizes the window inside its panel.
    void setWindowPos(Bounds bounds) { bounds_ = bounds; }

    bool connected() const { return source_ != nullptr; }
    int driverIndex() const { return driverIndex_; }
    bool overlay() const { return overlay_; }
    bool preview() const { return preview_; }
    int previewRateMs() const { return previewRateMs_; }
    bool scale() const { return scale_; }
    const Bounds& bounds() const { return bounds_; }
    const std::string& captureFile() const { return captureFile_; }

private:
    SourceCatalog& sources_;
    Bounds bounds_;
    std::unique_ptr<FrameSource> source_;
    int driverIndex_ = -1;
    bool overlay_ = false;
    bool preview_ = false;
    int previewRateMs_ = 0;
    bool scale_ = false;
    CaptureParms sequenceSetup_{};
    std::string captureFile_;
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

}  // namespace varnok
