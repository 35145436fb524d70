#pragma once

#include "image/FrameSize.h"

#include <cmath>
#include <string>

namespace varnok {

// "MJPEG 1280x720 30": how a stream delivers, for the log: its format, its
// size and its rate in whole frames a second.
inline std::string streamFormatText(const std::string& format, FrameSize size, double framesPerSecond)
{
    return format + " " + std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
           std::to_string(std::lround(framesPerSecond));
}

}  // namespace varnok
