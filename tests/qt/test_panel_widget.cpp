#include "window/PanelWidget.h"
#include "image/CameraFrame.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace varnok::test {
namespace {

std::shared_ptr<const CameraFrame> whiteFrame(int width, int height)
{
    Frame24 frame(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(frame.scanLine(y), 3 * width, std::uint8_t{255});
    return bitmapFrame(std::move(frame));
}

QColor shownAt(PanelWidget& widget, int x, int y)
{
    return widget.grab().toImage().pixelColor(x, y);
}

TEST(PanelWidget, ThePictureCoversItsAreaAndTheRestIsBlack)
{
    TPanel panel{"Panel1", {0, 0, 320, 240}, "Panel1"};
    PanelWidget widget(panel, nullptr);
    widget.resize(320, 240);
    EXPECT_EQ(shownAt(widget, 160, 120), QColor(Qt::black)) << "nothing yet";

    panel.paint({whiteFrame(100, 50), {20, 10, 200, 100}, false});
    EXPECT_EQ(shownAt(widget, 20, 10), QColor(Qt::white));
    EXPECT_EQ(shownAt(widget, 119, 59), QColor(Qt::white));
    EXPECT_EQ(shownAt(widget, 120, 30), QColor(Qt::black)) << "right of an unscaled picture";
    EXPECT_EQ(shownAt(widget, 50, 60), QColor(Qt::black)) << "below it";
    EXPECT_EQ(shownAt(widget, 19, 10), QColor(Qt::black)) << "left of its area";

    panel.paint({whiteFrame(100, 50), {20, 10, 200, 100}, true});
    EXPECT_EQ(shownAt(widget, 219, 109), QColor(Qt::white)) << "scaled to its area";
    EXPECT_EQ(shownAt(widget, 220, 110), QColor(Qt::black));

    panel.paint({whiteFrame(640, 480), {0, 0, 100, 100}, false});
    EXPECT_EQ(shownAt(widget, 99, 99), QColor(Qt::white));
    EXPECT_EQ(shownAt(widget, 100, 50), QColor(Qt::black)) << "a larger picture stays inside its area";
}

}  // namespace
}  // namespace varnok::test
