#pragma once

#include "image/NumberedFrame.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace varnok {

// The newest seconds of a camera, kept as its frames arrive, so that a
// recording can begin with the moments before the change that started it.
// Only the frames a recording at the kept rate would take are kept, each as
// the camera delivered it (Motion-JPEG bytes, raw YUYV), without the bitmap
// an analysis may make of it; decoding waits for the recording. Frames so
// large that the rate would take more than kBytesPerSecond are kept at a
// lower rate, which the recording makes up by repeating them: the ring never
// holds more than that for each second plus two frames. While it keeps
// nothing, a frame offered costs one atomic load.
//
// Ownership across threads: the camera's reader thread offers frames; the
// window's thread sets what is kept and takes the frames out. The ring
// holds shared references to immutable frames, which own their pixels, so
// the frames it hands out stay valid on any thread after the camera is
// closed or destroyed. Whoever holds the ring (a source, and the thread it
// reads on) shares it; every call is thread-safe and none waits on a device
// or the disk.
class PreRollRing {
public:
    using Time = std::chrono::microseconds;  // on the camera's clock
    static constexpr std::size_t kBytesPerSecond = std::size_t{8} << 20;

    // Keeps the frames of the last `seconds` at `framesPerSecond`, from the
    // next frame on; 0 seconds (or no rate) keeps none and empties it.
    void keep(int seconds, double framesPerSecond);
    // The frame numbered `number` arrived at `time`. A frame of another size
    // than the kept ones (a reopen at a new size) starts the ring afresh.
    void offer(const std::shared_ptr<const CameraFrame>& frame, std::uint64_t number, Time time);
    // Takes out the frames of the kept seconds before the newest frame
    // offered, one per tick of the kept rate, oldest first, the same frame
    // again for a tick when the camera was slower: what a recording at that
    // rate would have taken. The newest itself is left to the recording's
    // first live frame. Fewer when the ring reaches back less far.
    std::vector<NumberedFrame> take();
    // The frames held now.
    std::size_t size() const;

private:
    struct Kept {
        std::shared_ptr<const CameraFrame> frame;
        std::uint64_t number = 0;
        Time time{};
    };

    bool due(Time time, Time period);
    Time periodFor(const CameraFrame& frame) const;
    Kept& slot(std::size_t index) { return slots_[(oldest_ + index) % slots_.size()]; }
    void dropUnneeded(Time newest);
    void clear();

    std::atomic<bool> keeping_{false};
    mutable std::mutex mutex_;
    int ticks_ = 0;  // the kept seconds at the kept rate
    Time period_{};  // of the kept rate
    // A ring of slots made once per setting: offering only replaces a slot.
    std::vector<Kept> slots_;
    std::size_t oldest_ = 0;
    std::size_t count_ = 0;
    Time nextDue_{};
    bool started_ = false;
    std::uint64_t newestNumber_ = 0;
    Time newestTime_{};
};

}  // namespace varnok
