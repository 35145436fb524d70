// The program's camera path over the V4L2 camera double: the catalog, FFmpeg's
// v4l2 input and the threaded source, unchanged.
#include "capture/CameraCatalog.h"
#include "support/CameraDouble.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(V4l2Camera, ConnectsAtVgaAndGrabsThePattern)
{
    CameraDouble camera;
    CameraCatalog catalog;
    ASSERT_EQ(catalog.nameAt(0), std::optional<std::string>("Varnok Test Camera (/dev/video0)"));
    EXPECT_EQ(catalog.nameAt(1), std::nullopt);
    auto source = catalog.sourceAt(0);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->open());
    EXPECT_EQ(source->frameSize(), (FrameSize{640, 480}));
    const auto frame = source->grabNext();
    ASSERT_TRUE(frame);
    EXPECT_NE(patternFrameOf(*frame, false), -1);
}

}  // namespace
}  // namespace varnok::test
