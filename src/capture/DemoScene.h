#pragma once

#include "capture/FrameSource.h"
#include "image/Frame24.h"

#include <cstdint>
#include <vector>

namespace varnok {

// A synthetic camera picture: a still room with a little sensor noise, which
// a dark figure crosses for a few seconds in every cycle. The same seed and
// frame number always give the same picture.
class DemoScene {
public:
    static constexpr int kFramesPerSecond = 30;
    static constexpr int kCycleSeconds = 20;
    // The figure walks through during [kCrossingStart, kCrossingEnd) of each cycle.
    static constexpr int kCrossingStartSeconds = 14;
    static constexpr int kCrossingEndSeconds = 18;

    DemoScene(FrameSize size, std::uint32_t seed);

    FrameSize size() const { return size_; }
    Frame24 render(std::int64_t frameNumber) const;
    static bool figureVisible(std::int64_t frameNumber);

private:
    void drawFigure(Frame24& frame, std::int64_t frameNumber) const;

    FrameSize size_;
    std::vector<Frame24> noisyRooms_;  // cycled, so that noise costs no time per frame
};

}  // namespace varnok
