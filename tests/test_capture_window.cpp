/*
 * Drives a capture window against a scripted catalogue of cameras, so each test fixes which
 * indexes answer, in what format and with which frames. Calls reach the window either directly or
 * through SendCapture, which takes a window pointer, a member and its arguments and tolerates a
 * null pointer. Frames come only after a successful connect, while the settings are stored and
 * read back with no source at all.
 */
#include "capture/CaptureWindow.h"
#include "support/ScriptedSource.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Writes through scanLine row by row, so nothing is assumed about how rows follow one another in
// memory. A row 4 pixels wide gets 12 bytes.
Frame24 filled(int width, int height, std::uint8_t value)
{
    Frame24 frame(width, height);
    for (int row = 0; row < height; ++row)
        std::fill_n(frame.scanLine(row), 3 * width, value);
    return frame;
}

TEST(CaptureWindow, MessagesToNoWindowAreSkipped)
{
    CaptureWindow* none = nullptr;
    EXPECT_FALSE(SendCapture(none, &CaptureWindow::driverConnect, 0));
    BitmapInfo format{};
    // A marker value: a skipped call leaves the 7 standing, while one that cleared or filled the
    // record would lose it.
    format.bmiHeader.biWidth = 7;
    SendCapture(none, &CaptureWindow::getVideoFormat, format);
    EXPECT_EQ(format.bmiHeader.biWidth, 7);
    EXPECT_FALSE(SendCapture(none, &CaptureWindow::grabFrame).has_value());
}

TEST(CaptureWindow, ConnectsOnlyWhereASourceDeliversAndReportsItsFormat)
{
    ScriptedCatalog cameras;
    cameras.answerAt(3, {640, 480});
    CaptureWindow window{cameras, {0, 0, 0, 0}};

    // Only index 3 has been scripted, so index 2 must refuse and leave the window without a
    // source.
    EXPECT_FALSE(SendCapture(&window, &CaptureWindow::driverConnect, 2));
    BitmapInfo format{};
    window.getVideoFormat(format);
    EXPECT_EQ(format.bmiHeader.biWidth, 0) << "no source: the record is left alone";

    EXPECT_TRUE(SendCapture(&window, &CaptureWindow::driverConnect, 3));
    EXPECT_EQ(window.driverIndex(), 3);
    window.getVideoFormat(format);
    EXPECT_EQ(format.bmiHeader.biWidth, 640);
    EXPECT_EQ(format.bmiHeader.biHeight, 480);
    EXPECT_EQ(format.bmiHeader.biBitCount, 24);

    window.driverDisconnect();
    EXPECT_FALSE(window.connected());
}

TEST(CaptureWindow, GrabGivesSuccessiveFramesThenNothing)
{
    ScriptedCatalog cameras;
    cameras.answerAt(0, {4, 2}, {filled(4, 2, 10), filled(4, 2, 20)});
    CaptureWindow window{cameras, {}};
    EXPECT_FALSE(window.grabFrame().has_value()) << "not connected";
    ASSERT_TRUE(window.driverConnect(0));
    EXPECT_EQ(window.grabFrame(), filled(4, 2, 10));
    EXPECT_EQ(window.grabFrame(), filled(4, 2, 20));
    EXPECT_FALSE(window.grabFrame().has_value());
}

TEST(CaptureWindow, KeepsPreviewSettingsSequenceSetupAndFile)
{
    ScriptedCatalog cameras;
    CaptureWindow window{cameras, {0, 0, 0, 0}};
    window.setPreviewRate(142);
    window.setScale(true);
    window.setWindowPos({0, 0, 320, 240});
    CaptureParms parms{};
    parms.fYield = 1;
    window.setSequenceSetup(parms);
    window.setCaptureFile("/tmp/a.avi");

    CaptureParms back{};
    window.getSequenceSetup(back);
    EXPECT_EQ(back.fYield, 1);
    EXPECT_EQ(window.previewRateMs(), 142);
    EXPECT_TRUE(window.scale());
    EXPECT_EQ(window.bounds(), (Bounds{0, 0, 320, 240}));
    EXPECT_EQ(window.captureFile(), "/tmp/a.avi");
}

}  // namespace
}  // namespace varnok::test
