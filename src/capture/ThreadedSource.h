#pragma once

#include "capture/FrameReader.h"
#include "capture/FrameSource.h"
#include "capture/LatestFrame.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace varnok {

struct SourceTimeouts {
    std::chrono::milliseconds connect{3000};  // first frame after open
    std::chrono::milliseconds grab{2000};     // a fresh frame for a grab
};

// A camera whose stream is read on a thread of its own, which keeps only the
// newest frame. Nothing on the calling thread waits on the device but open()
// (for the first frame) and grabNext() (for a fresh one), each bounded.
class ThreadedSource : public FrameSource {
public:
    explicit ThreadedSource(std::unique_ptr<StreamOpener> opener, SourceTimeouts timeouts = {});
    ~ThreadedSource() override;

    bool open() override;
    void close() override;
    FrameSize frameSize() const override;
    std::vector<OfferedSize> offeredSizes() override { return opener_->offeredSizes(); }
    bool setFrameSize(FrameSize size) override;
    NumberedFrame newest() const override { return frames_.newest(); }
    double framesPerSecond() const override;
    std::optional<Frame24> grabNext() override;
    bool lost() const override;
    std::string streamFormat() const override;

private:
    void readLoop();
    bool openAt(std::optional<FrameSize> size);

    std::unique_ptr<StreamOpener> opener_;
    SourceTimeouts timeouts_;
    std::optional<FrameSize> requested_;
    LatestFrame frames_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::uint64_t lastGrabbed_ = 0;

    mutable std::mutex sizeMutex_;
    FrameSize size_;
    double framesPerSecond_ = 0;
    std::string format_;
};

}  // namespace varnok
