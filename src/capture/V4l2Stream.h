#pragma once

#include "capture/FrameReader.h"
#include "capture/V4l2Device.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace varnok {

// A V4L2 device streaming through memory-mapped driver buffers. Each frame
// is copied out of the driver's buffer before that buffer is queued again,
// so a frame stays whole and valid on any thread after the stream is closed:
// Motion-JPEG as the camera sent it, raw formats into pooled buffers that
// live as long as the last frame holding one. Used on the reader thread only;
// every wait is a poll of at most kPollMs, so `stop` is seen soon.
class V4l2Stream : public FrameReader {
public:
    static constexpr int kPollMs = 100;

    // Starts streaming in the mode (the driver may adjust size and rate);
    // nothing, with `error` saying why for the operator, when it cannot.
    static std::unique_ptr<V4l2Stream> open(const std::string& path, const V4l2Mode& mode,
                                            const std::atomic<bool>& stop, std::string& error);
    ~V4l2Stream() override;
    V4l2Stream(const V4l2Stream&) = delete;
    V4l2Stream& operator=(const V4l2Stream&) = delete;

    FrameSize frameSize() const override;
    double framesPerSecond() const override;
    std::string format() const override;
    // The next whole frame; nothing once the device is gone or fails, or
    // `stop` is set. Damaged frames are skipped.
    std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override;

private:
    struct Impl;
    explicit V4l2Stream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace varnok
