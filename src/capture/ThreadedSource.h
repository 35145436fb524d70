#pragma once

#include "capture/FrameReader.h"
#include "capture/FrameSource.h"
#include "capture/LatestFrame.h"
#include "capture/PreRollRing.h"

#include <chrono>
#include <memory>
#include <optional>

namespace varnok {

struct SourceTimeouts {
    std::chrono::milliseconds connect{5000};         // for the first frame after open
    std::chrono::milliseconds stall{5000};           // no frame this long: the camera is lost
    std::chrono::milliseconds reconnectFirst{1000};  // after a loss; doubles each failed try
    std::chrono::milliseconds reconnectMost{30000};
    // More, after the first frame, for a stream to measure its rate.
    std::chrono::milliseconds rate{5000};
};

// A camera whose stream is opened, read and closed on a thread of its own
// (named varnok-camera), which keeps only the newest frame. No call waits on
// the device but setFrameSize(): open, grab and close return at once. A
// camera that does not answer within the connect time is given up, and its
// thread ends as soon as the device lets it; the thread owns everything it
// touches, so nothing it uses is gone when it finally does. A camera lost
// after it delivered (unplugged, stalled, stream dropped) is opened again in
// the background, after 1 s, then doubling up to 30 s; frame numbers go on
// rising across such a reconnect. Frames handed out keep their pixels alive
// however long they are held, on any thread.
class ThreadedSource : public FrameSource {
public:
    explicit ThreadedSource(std::unique_ptr<StreamOpener> opener, SourceTimeouts timeouts = {});
    ~ThreadedSource() override;

    void startOpen(std::optional<FrameSize> size) override;
    ConnectState connectState() override;
    std::string openError() const override { return openError_; }
    void close() override;
    FrameSize frameSize() const override;
    // The sizes the camera offers, or the one it delivers when it says none.
    std::vector<OfferedSize> offeredSizes() override;
    bool setFrameSize(FrameSize size) override;
    NumberedFrame newest() const override;
    double framesPerSecond() const override;
    std::optional<Frame24> grab() override;
    bool lost() const override;
    std::string streamFormat() const override;
    std::unique_ptr<CameraControls> controls() override { return opener_->controls(); }
    void keepPreRoll(int seconds, double framesPerSecond) override { preRoll_->keep(seconds, framesPerSecond); }
    std::vector<NumberedFrame> takePreRoll() override { return preRoll_->take(); }

    // Waits until the threads of every closed camera have ended, at most
    // `limit`; false when some are still inside their device.
    static bool waitForCameraThreads(std::chrono::milliseconds limit);

private:
    struct Session;

    void giveUp(std::string why);

    std::shared_ptr<StreamOpener> opener_;
    SourceTimeouts timeouts_;
    // Kept for the source's life, so that a recorder's thread reading it
    // never meets a session being replaced; numbers go on across reopens.
    const std::shared_ptr<LatestFrame> frames_ = std::make_shared<LatestFrame>();
    // Filled by the reader thread, which shares it; set and taken here. Kept
    // for the source's life like the latest frame.
    const std::shared_ptr<PreRollRing> preRoll_ = std::make_shared<PreRollRing>();
    std::optional<FrameSize> requested_;
    std::shared_ptr<Session> session_;
    ConnectState state_ = ConnectState::Failed;
    std::chrono::steady_clock::time_point connectStarted_;
    std::string openError_;
};

}  // namespace varnok
