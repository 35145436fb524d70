// The program's camera path over the V4L2 camera double: the catalog, FFmpeg's
// v4l2 input and the threaded source, unchanged.
#include "capture/CameraCatalog.h"
#include "support/CameraDouble.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(V4l2Camera, ConnectsAtVgaInRawYuyvAndGrabsThePattern)
{
    CameraDouble camera;
    CameraCatalog catalog;
    ASSERT_EQ(catalog.nameAt(0), std::optional<std::string>("Varnok Test Camera (/dev/video0)"));
    EXPECT_EQ(catalog.nameAt(1), std::nullopt);
    auto source = catalog.sourceAt(0);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->open());
    EXPECT_EQ(source->frameSize(), (FrameSize{640, 480}));
    EXPECT_EQ(source->streamFormat(), "YUYV 640x480 30");
    const auto frame = source->grabNext();
    ASSERT_TRUE(frame);
    EXPECT_NE(patternFrameOf(*frame, false), -1);
    const auto next = source->grabNext();
    ASSERT_TRUE(next);
    EXPECT_NE(patternFrameOf(*next, false), patternFrameOf(*frame, false)) << "each grab is a new frame";
}

TEST(V4l2Camera, LargeSizesTakeMotionJpegWhereRawCannotKeepUp)
{
    CameraDouble camera;
    CameraCatalog catalog;
    auto source = catalog.sourceAt(0);
    ASSERT_TRUE(source && source->open());
    EXPECT_EQ(source->offeredSizes(), (std::vector<OfferedSize>{
                                          {{320, 240}, 30}, {{640, 480}, 30}, {{1280, 720}, 30}, {{1920, 1080}, 30}}));
    ASSERT_TRUE(source->setFrameSize({1280, 720}));
    EXPECT_EQ(source->streamFormat(), "MJPEG 1280x720 30");
    const auto frame = source->grabNext();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 1280);
    EXPECT_NE(patternFrameOf(*frame, true), -1);
    ASSERT_TRUE(source->setFrameSize({320, 240}));
    EXPECT_EQ(source->streamFormat(), "YUYV 320x240 30") << "raw again where it keeps the rate";
}

}  // namespace
}  // namespace varnok::test
