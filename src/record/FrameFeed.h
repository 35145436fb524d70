#pragma once

#include "image/FrameSize.h"
#include "image/NumberedFrame.h"

namespace varnok {

// What a recorder reads from a running camera.
class FrameFeed {
public:
    virtual ~FrameFeed() = default;
    virtual FrameSize frameSize() const = 0;
    // Frames a second the camera delivers.
    virtual double framesPerSecond() const = 0;
    // The newest frame delivered. Unlike a camera's other calls this one may
    // come from any thread (the recorder's), as long as the camera is open.
    virtual NumberedFrame newest() const = 0;
};

}  // namespace varnok
