#pragma once

#include "image/Frame24.h"
#include "record/FileWriteError.h"

#include <string>
#include <vector>

namespace varnok {

// The frame as a baseline JFIF picture: libjpeg's defaults, the given
// quality with force-baseline, three YCbCr components, rows fed from the top
// down straight from the blue-green-red bitmap.
std::vector<unsigned char> encodeJpeg(const Frame24& frame, int quality);

// Writes the bytes as a new file; throws FileWriteError naming the path and
// the reason, and then leaves no file behind. An existing file is never
// replaced.
void writeNewFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace varnok
