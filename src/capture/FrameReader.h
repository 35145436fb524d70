#pragma once

#include "capture/CameraControls.h"
#include "capture/FrameSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// One opened stream of frames, used on a reader thread only.
class FrameReader {
public:
    virtual ~FrameReader() = default;
    virtual FrameSize frameSize() const = 0;
    // 0 while the reader is still measuring it.
    virtual double framesPerSecond() const = 0;
    // How the stream delivers ("MJPEG 1280x720 30"); empty when unknown.
    virtual std::string format() const { return {}; }
    // Blocks until the next frame is due and returns it; nothing at the end of
    // the stream, on an error, or soon after `stop` is set.
    virtual std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) = 0;
};

// How a source opens its stream, at the requested size or the nearest it
// offers (no request: its preferred size). Runs on the reader thread;
// returns nullptr when the stream cannot be opened.
class StreamOpener {
public:
    virtual ~StreamOpener() = default;
    virtual std::unique_ptr<FrameReader> open(std::optional<FrameSize> requested, const std::atomic<bool>& stop) = 0;
    // The frame sizes the camera offers, for the format dialog.
    virtual std::vector<OfferedSize> offeredSizes() = 0;
    // The camera as it may be shown to the operator (a password masked).
    virtual std::string shownName() const = 0;
    // The driver's settings of the camera, when it has any.
    virtual std::unique_ptr<CameraControls> controls() { return nullptr; }

    // Why the last open returned nothing; empty when there is nothing to
    // add. Called from any thread.
    std::string lastError() const
    {
        std::lock_guard lock(errorMutex_);
        return error_;
    }

protected:
    // An open that failed, and why.
    std::unique_ptr<FrameReader> failed(std::string why)
    {
        std::lock_guard lock(errorMutex_);
        error_ = std::move(why);
        return nullptr;
    }

private:
    mutable std::mutex errorMutex_;
    std::string error_;
};

}  // namespace varnok
