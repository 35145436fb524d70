#pragma once

#include "capture/FrameReader.h"
#include "capture/FrameSource.h"

#include <chrono>
#include <memory>
#include <optional>

namespace varnok {

struct SourceTimeouts {
    std::chrono::milliseconds connect{3000};         // first frame after open
    std::chrono::milliseconds grab{2000};            // a fresh frame for a grab
    std::chrono::milliseconds stall{5000};           // no frame this long: the camera is lost
    std::chrono::milliseconds reconnectFirst{1000};  // after a loss; doubles each failed try
    std::chrono::milliseconds reconnectMost{30000};
    std::chrono::milliseconds closeWait{1000};       // for the reader to let go of the device
};

// A camera whose stream is read on a thread of its own, which keeps only the
// newest frame. Nothing on the calling thread waits on the device but open()
// (for the first frame), grabNext() (for a fresh one) and close() (for the
// reader to let go), each bounded: a reader stuck in the device is left to
// finish on its own. A camera lost after it delivered (unplugged, stalled,
// stream dropped) is opened again in the background, after 1 s, then
// doubling up to 30 s; frame numbers go on rising across such a reconnect.
class ThreadedSource : public FrameSource {
public:
    explicit ThreadedSource(std::unique_ptr<StreamOpener> opener, SourceTimeouts timeouts = {});
    ~ThreadedSource() override;

    bool open() override;
    std::string openError() const override { return opener_->lastError(); }
    void close() override;
    FrameSize frameSize() const override;
    // The sizes the camera offers, or the one it delivers when it says none.
    std::vector<OfferedSize> offeredSizes() override;
    bool setFrameSize(FrameSize size) override;
    NumberedFrame newest() const override;
    double framesPerSecond() const override;
    std::optional<Frame24> grabNext() override;
    bool lost() const override;
    std::string streamFormat() const override;
    std::unique_ptr<CameraControls> controls() override { return opener_->controls(); }

private:
    struct Session;

    bool openAt(std::optional<FrameSize> size);

    std::shared_ptr<StreamOpener> opener_;
    SourceTimeouts timeouts_;
    std::optional<FrameSize> requested_;
    std::shared_ptr<Session> session_;
    std::uint64_t lastGrabbed_ = 0;
};

}  // namespace varnok
