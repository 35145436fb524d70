#pragma once

#include <string>

namespace varnok {

// FFmpeg's own words for one of its error codes.
std::string ffmpegError(int code);

}  // namespace varnok
