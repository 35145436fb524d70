// The raster painter: which pixels a shade, a dashed line and a label take.
#include "plot/RasterPainter.h"
#include "plot/TimelineLook.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

constexpr PlotColour kRed{200, 0, 0};
constexpr PlotColour kBlack{0, 0, 0};

TimelineScene emptyScene()
{
    TimelineScene scene;
    scene.width = 80;
    scene.height = 60;
    scene.background = kPlotBackground;
    return scene;
}

TEST(RasterPainter, ARectTakesThePixelsWhoseCentresItHolds)
{
    TimelineScene scene = emptyScene();
    scene.rects.push_back({10.2, 5.5, 20.7, 10, kChangeShade});  // x 10.2 to 30.9, y 5.5 to 15.5
    scene.rects.push_back({70, 50, 40, 40, kChangeShade});       // beyond the picture's corner
    const RgbPicture picture = paintTimeline(scene);
    ASSERT_EQ(picture.bytes.size(), 80u * 60 * 3);
    struct Case {
        int x, y;
        PlotColour colour;
    };
    const Case cases[] = {
        {9, 10, kPlotBackground},  {10, 10, kChangeShade}, {30, 10, kChangeShade},   {31, 10, kPlotBackground},
        {20, 4, kPlotBackground},  {20, 5, kChangeShade},  {20, 14, kChangeShade},   {20, 15, kPlotBackground},
        {79, 59, kChangeShade},    {69, 59, kPlotBackground},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture.at(c.x, c.y), c.colour) << c.x << ", " << c.y;
}

TEST(RasterPainter, ADashedLineIsOnAndOffAlongItsLengthAndAsWideAsAsked)
{
    TimelineScene scene = emptyScene();
    scene.rects.push_back({0, 0, 80, 60, kChangeShade});
    scene.lines.push_back({{{0, 20}, {40, 20}, {40, 50}}, kRed, 2, true});
    const RgbPicture picture = paintTimeline(scene);
    // Rows 19 and 20 have their centres within a pixel of y = 20; on for 8
    // pixels, off for 6, from x = 0.
    for (int x = 0; x < 36; ++x) {
        const bool on = (x % 14) < 8;
        EXPECT_EQ(picture.at(x, 19), on ? kRed : kChangeShade) << x;
        EXPECT_EQ(picture.at(x, 20), on ? kRed : kChangeShade) << x;
        EXPECT_EQ(picture.at(x, 18), kChangeShade) << x;
        EXPECT_EQ(picture.at(x, 21), kChangeShade) << x;
    }
    // The dashes run on round the corner: the second leg starts 40 pixels
    // along, 4 pixels into the third gap.
    for (int y = 22; y < 50; ++y) {
        const bool on = ((y - 20 + 40) % 14) < 8;
        EXPECT_EQ(picture.at(40, y), on ? kRed : kChangeShade) << y;
    }
}

TEST(RasterPainter, LabelsAreDrawnAboveTheirBaselineAndLast)
{
    TimelineScene scene = emptyScene();
    scene.lines.push_back({{{0, 35}, {80, 35}}, kRed, 20, false});
    scene.labels.push_back({{12, 40}, "10:5", kBlack});
    const RgbPicture picture = paintTimeline(scene);
    int inked = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (picture.at(x, y) == kBlack) {
                ++inked;
                EXPECT_TRUE(x >= 12 && x < 12 + 4 * kLabelAdvance && y >= 40 - kLabelHeight && y < 40)
                    << x << ", " << y;
            }
    // The 1's stem and the 0's left side, over the line.
    EXPECT_EQ(picture.at(14, 32), kBlack);
    EXPECT_EQ(picture.at(20, 32), kBlack);
    EXPECT_GT(inked, 40);
}

}  // namespace
}  // namespace varnok::test
