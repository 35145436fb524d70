/*
 * Has libavutil describe the code in a local buffer and returns a copy.
 */
#include "record/FfmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace varnok {

std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace varnok
