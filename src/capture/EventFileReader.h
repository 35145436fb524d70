#pragma once

#include "capture/FfmpegInput.h"
#include "image/FrameSize.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace varnok {

// A file the monitor recorded, read from its start for playing back: an AVI
// clip or compressed recording frame by frame, or a JPEG snapshot as its one
// still frame. A file cut short or damaged gives the frames before the
// damage, and then its end.
//
// Threads: one thread at a time uses a reader, and its `stop` must outlive
// it; blocking calls end soon after `stop` is set. The frames it hands out
// are shared and never change, and stay valid after the reader is gone.
class EventFileReader {
public:
    using TimedFrame = FfmpegInput::TimedFrame;

    // Nothing when the file cannot be opened or holds no picture; then
    // `error`, when given, says why in words for the operator.
    static std::unique_ptr<EventFileReader> open(const std::string& path, const std::atomic<bool>& stop,
                                                 std::string* error = nullptr);

    FrameSize frameSize() const { return input_->frameSize(); }
    // A snapshot: one picture, with no time to play.
    bool still() const { return still_; }
    // Seconds from one frame to the next, as the file declares its rate.
    double frameSeconds() const { return input_->frameSeconds(); }
    // As the headers declare them (see FfmpegInput); 1 and 0 for a snapshot.
    std::int64_t frameCount() const { return still_ ? 1 : input_->declaredFrames(); }
    double durationSeconds() const { return still_ ? 0 : input_->declaredSeconds(); }
    // The next frame, with its time from the first; nothing at the end, at
    // the damage in a damaged file, or once `stop` is set.
    std::optional<TimedFrame> next(const std::atomic<bool>& stop) { return input_->next(stop); }

private:
    EventFileReader(std::unique_ptr<FfmpegInput> input, bool still) : input_(std::move(input)), still_(still) {}

    std::unique_ptr<FfmpegInput> input_;
    bool still_;
};

}  // namespace varnok
