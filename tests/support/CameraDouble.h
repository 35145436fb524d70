#pragma once

#include "fake_v4l2_camera.h"
#include "image/Frame24.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace varnok::test {

// Switches the V4L2 camera double on for one test: /dev/video0 is then a
// USB camera, shaped by the settings written here.
class CameraDouble {
public:
    static constexpr const char* kDevice = "/dev/video0";

    explicit CameraDouble(const std::string& settings = {})
    {
        write(settings);
        setenv("VARNOK_CAMERA_DOUBLE", file().c_str(), 1);
    }
    ~CameraDouble() { unsetenv("VARNOK_CAMERA_DOUBLE"); }
    CameraDouble(const CameraDouble&) = delete;
    CameraDouble& operator=(const CameraDouble&) = delete;

    // New settings take effect at the next open, stat or frame.
    void write(const std::string& settings)
    {
        std::ofstream(file()) << "device=" << kDevice << "\n" << settings;
    }

private:
    std::string file() const { return (folder_.path() / "camera.conf").string(); }
    TempFolder folder_;
};

// How far the frame is from frame n of the double's pattern: the largest
// difference of a channel, from the camera range (YUYV) or full range (JPEG).
inline int patternDistance(const Frame24& frame, std::uint64_t n, bool fullRange)
{
    int worst = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const int luma = fake_camera_luma(x, y, n);
            const int expected = fullRange ? luma : (luma - 16) * 255 / 219;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(frame.scanLine(y)[3 * x + c] - expected));
        }
    return worst;
}

// The pattern frame that the frame shows, or -1 for none.
inline int patternFrameOf(const Frame24& frame, bool fullRange, int tolerance = 10)
{
    for (int n = 0; n < 5; ++n)
        if (patternDistance(frame, static_cast<std::uint64_t>(n), fullRange) <= tolerance)
            return n;
    return -1;
}

}  // namespace varnok::test
