// Zones to ignore: painted in the editor on the preview's frame, handed to
// the monitor, kept beside the settings, read back at start, and tinted
// over the preview; with the dialog, window and keepers as the program has them.
#include "window/MonitorWindow.h"
#include "preferences/PreferencesDialog.h"
#include "zones/ZoneEditing.h"
#include "host/ZoneKeeper.h"
#include "support/Command.h"
#include "support/KeptRun.h"
#include "support/VideoFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace varnok::test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrameGrey = 128;

// Fills each row through scanLine with three bytes a pixel, so red, green and blue are all 128.
// That makes the frame neutral: a colour cast seen later in the preview can only come from the
// zones drawn over it.
std::shared_ptr<const CameraFrame> greyFrame(int width, int height)
{
    Frame24 frame(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(frame.scanLine(y), 3 * width, static_cast<std::uint8_t>(kFrameGrey));
    return bitmapFrame(std::move(frame));
}

// Zones over the left half of a picture of the given size.
GreyPicture leftHalf(int width, int height)
{
    // Only the first width / 2 columns are written, so for 80 x 60 columns 0 to 39 become 255. The
    // rest keep the level a new GreyPicture starts with, which the tests count on being watched.
    GreyPicture zones(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(zones.scanLine(y), width / 2, std::uint8_t{255});
    return zones;
}

bool ignoresSome(const GreyPicture& zones)
{
    // A picture without pixels gives false, since any_of finds nothing in an empty range; a run
    // that loaded no zones therefore counts as ignoring nothing.
    return std::any_of(zones.pixels().begin(), zones.pixels().end(), [](std::uint8_t level) { return level >= 128; });
}

bool ignoredAt(const GreyPicture& zones, QPoint at)
{
    // Row first, then column. The point has to lie inside the picture, which is why the tests
    // check the size of the zones before they sample them.
    return zones.scanLine(at.y())[at.x()] >= kIgnoredFrom;
}

// The zones chosen, and saved before the test goes on.
bool chosenAndSaved(ZoneKeeper& keeper, GreyPicture zones)
{
    // Starts as true because the keeper is given only a callback for failure. The wait stands
    // first in the && below, so the flag is read after the write has ended and not while it may
    // still change.
    bool saved = true;
    keeper.choose(std::move(zones), [&saved] { saved = false; });
    return keeper.waitUntilWritten(std::chrono::seconds(60)) && saved;
}

// The program's window, preferences and zone keeping, over settings in
// `settings`, with the camera's frame in the preview.
struct ZonesRun {
    // The callbacks are joined in the body because they reach dialog and editing, which are built
    // after keeper. From here the way is the program's own: preferences dialog, its zones button,
    // the editor, the keeper, the form.
    explicit ZonesRun(const fs::path& settings, CommandLine options = {})
        : run(settings, options), keeper(findSettings(qPath(settings), options.fresh), form())
    {
        window.offerPreferences([this] { dialog.showCurrent(); });
        dialog.offerZones([this] { editing.edit(); }, [this](bool on) { editing.showInPreview(on); });
    }

    TForm1& form() { return *run.fx.form; }
    // Paints the panel directly, without a camera, so a test decides the frame's place and scaling
    // itself. A test that leaves this out has no frame for the editor to paint on.
    void showFrame(Bounds area, bool scaled) { form().Panel1.paint({greyFrame(kWidth, kHeight), area, scaled}); }
    template <typename Widget>
    Widget& in(QWidget& parent, const char* name)
    {
        // Searches all descendants by object name. The name must belong to a widget of the type
        // asked for, as callers use the returned reference at once.
        auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Opens the editor by clicking the dialog's own button, so the wiring made in the constructor
    // is tested too. It waits until the window is exposed, because mouse events are sent to its
    // canvas right afterwards. The reference holds only until the zones are confirmed or
    // cancelled; editor() is null from then on.
    IgnoreZoneEditor& openEditor()
    {
        dialog.showCurrent();
        in<QAbstractButton>(dialog, "editZones").click();
        EXPECT_NE(editing.editor(), nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editing.editor()));
        return *editing.editor();
    }
    // Looked up anew on each call, since every opening of the editor may bring another canvas.
    QWidget& canvas() { return in<QWidget>(*editing.editor(), "zoneCanvas"); }
    void press(const char* button) { in<QAbstractButton>(*editing.editor(), button).click(); }

    // The order of these members matters. The keeper's initialiser calls form(), which needs run;
    // window needs the form, dialog takes window, and editing takes keeper and dialog. They are
    // destroyed in reverse, so each one goes before what it refers to.
    KeptRun run;
    ZoneKeeper keeper;
    MonitorWindow window{form()};
    PreferencesDialog dialog{[this] { return run.keeper->preferences(); },
                             [this](const Preferences& chosen) { run.keeper->choose(chosen); },
                             [this] { return form().saveFolder(); }, &window};
    ZoneEditing editing{keeper, form().Panel1,
                        [this](const GreyPicture* zones) { window.showZonesInPreview(zones); }, &dialog};
};

// Moves in eight steps, as a hand would, instead of jumping to the end. From (40, 60) to (200, 60)
// the moves land at x = 60, 80 and so on up to 200. Multiplying before dividing makes the last
// move fall exactly on the end point.
void drag(QWidget& canvas, Qt::MouseButton button, QPoint from, QPoint to)
{
    QTest::mousePress(&canvas, button, {}, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(&canvas, from + (to - from) * step / 8);
    QTest::mouseRelease(&canvas, button, {}, to);
}

const std::vector<QPoint> kSquareCorners{{200, 120}, {300, 120}, {300, 220}, {200, 220}};

// Leaves the polygon open: the caller closes it with a double-click or Return, or drops it with
// Esc.
void clickCorners(QWidget& canvas)
{
    for (const QPoint& corner : kSquareCorners)
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, corner);
}

// One edit and what it must leave behind. The act runs with the editor open and the brush set to
// 20; both lists of points are in pixels of the 320 x 240 frame.
struct EditCase {
    const char* what;
    bool leftHalfSaved;  // at a quarter of the frame's size, as a smaller camera's
    std::function<void(ZonesRun&)> act;
    std::vector<QPoint> ignored;
    std::vector<QPoint> watched;
};

TEST(IgnoreZoneEditor, WhatIsPaintedOnTheFrameIsWhatTheMonitorIgnoresAndNothingElse)
{
    // The last two points lie 5 pixels inside opposite corners of the square, so a polygon that is
    // shrunk or shifted by more than that fails.
    const std::vector<QPoint> inPolygon{{250, 170}, {205, 125}, {295, 215}};
    // Three of these lie 10 pixels outside the left, top and right edges, and one lies far away.
    const std::vector<QPoint> besidePolygon{{190, 170}, {250, 110}, {100, 100}, {310, 170}};
    const std::vector<EditCase> cases{
        {"a stroke of the brush", false,
         [](ZonesRun& z) { drag(z.canvas(), Qt::LeftButton, {40, 60}, {200, 60}); },
         {{40, 60}, {120, 60}, {200, 60}, {120, 68}, {32, 60}},
         {{120, 80}, {20, 60}, {220, 60}, {120, 200}}},
        {"a polygon closed with a double-click", false,
         [](ZonesRun& z) {
             z.press("polygon");
             clickCorners(z.canvas());
             // Falls on the last corner, which was clicked already, so closing there must not
             // change the square.
             QTest::mouseDClick(&z.canvas(), Qt::LeftButton, {}, kSquareCorners.back());
         },
         inPolygon, besidePolygon},
        {"a polygon closed with Return", false,
         [](ZonesRun& z) {
             z.press("polygon");
             clickCorners(z.canvas());
             QTest::keyClick(&z.canvas(), Qt::Key_Return);
             // Checked before confirmZones is pressed: a key that also ended the editor would
             // leave no button to press.
             EXPECT_TRUE(z.editing.editor()->isVisible()) << "Return closed the polygon, not the editor";
         },
         inPolygon, besidePolygon},
        {"a polygon dropped with Esc", false,
         [](ZonesRun& z) {
             z.press("polygon");
             clickCorners(z.canvas());
             QTest::keyClick(&z.canvas(), Qt::Key_Escape);
             EXPECT_TRUE(z.editing.editor()->isVisible()) << "Esc dropped the polygon, not the editor";
         },
         {}, inPolygon},
        {"the right button erases", true,
         [](ZonesRun& z) { drag(z.canvas(), Qt::RightButton, {20, 120}, {140, 120}); },
         {{80, 40}, {80, 200}}, {{80, 120}, {240, 120}}},
        {"the eraser", true,
         [](ZonesRun& z) {
             z.press("eraser");
             // Goes along y = 120 only, so (80, 120) is cleared while (80, 40) and (80, 200), 80
             // pixels away from the stroke, stay ignored.
             drag(z.canvas(), Qt::LeftButton, {20, 120}, {140, 120});
         },
         {{80, 40}, {80, 200}}, {{80, 120}, {240, 120}}},
        {"a larger brush", false,
         [](ZonesRun& z) {
             // The size is the brush's diameter. With 100, a click at (160, 120) reaches 50
             // pixels: (115, 120) is 45 away and ignored, (100, 120) is 60 away and watched.
             z.in<QSpinBox>(*z.editing.editor(), "brushSize").setValue(100);
             QTest::mouseClick(&z.canvas(), Qt::LeftButton, {}, {160, 120});
         },
         {{160, 120}, {115, 120}, {160, 75}}, {{100, 120}, {160, 60}}},
        {"反轉", true, [](ZonesRun& z) { z.press("invertZones"); }, {{240, 120}, {300, 10}}, {{80, 120}, {150, 230}}},
        {"清除", true, [](ZonesRun& z) { z.press("clearZones"); }, {}, {{80, 120}, {240, 120}}},
    };
    for (const EditCase& c : cases) {
        // A new folder and run for each case, so no zones carry over from the case before. The
        // folder is declared first and thus outlives the run that writes into it.
        TempFolder folder;
        ZonesRun z(folder.path() / "varnok.conf");
        z.showFrame({0, 0, kWidth, kHeight}, false);
        if (c.leftHalfSaved) {
            // Saved at 80 x 60, columns 0 to 39 are ignored. On the 320 x 240 frame that becomes
            // columns 0 to 159, so (80, 120) starts out ignored and (240, 120) watched.
            ASSERT_TRUE(chosenAndSaved(z.keeper, leftHalf(kWidth / 4, kHeight / 4)));
        }
        z.openEditor();
        // A reach of 10 pixels around the pointer. The stroke along y = 60 therefore takes in
        // (120, 68), 8 below it, and leaves out (120, 80), 20 below it.
        z.in<QSpinBox>(*z.editing.editor(), "brushSize").setValue(20);
        c.act(z);
        z.press("confirmZones");
        EXPECT_EQ(z.editing.editor(), nullptr) << c.what;

        // Read straight after confirming, without waiting for the file: the form has the new zones
        // before the write is known to be done.
        const GreyPicture& zones = z.form().ignoredZones();
        ASSERT_EQ(zones.width(), kWidth) << c.what << ": at the frame's size";
        ASSERT_EQ(zones.height(), kHeight) << c.what;
        for (const QPoint& at : c.ignored)
            EXPECT_TRUE(ignoredAt(zones, at)) << c.what << " ignores " << at.x() << "," << at.y();
        for (const QPoint& at : c.watched)
            EXPECT_FALSE(ignoredAt(zones, at)) << c.what << " watches " << at.x() << "," << at.y();
    }
}

TEST(IgnoreZoneEditor, CancelChangesNothingAndTheSavedFileIsAGreyPictureOfTheFrame)
{
    TempFolder folder;
    // The test does not make the varnok folder itself; the picture must still end up there, beside
    // the settings file.
    ZonesRun z(folder.path() / "varnok/varnok.conf");
    const fs::path saved = folder.path() / "varnok/ignore-zones.png";
    z.showFrame({0, 0, kWidth, kHeight}, false);
    z.openEditor();
    drag(z.canvas(), Qt::LeftButton, {40, 60}, {200, 60});
    z.press("confirmZones");
    ASSERT_TRUE(z.keeper.waitUntilWritten(std::chrono::seconds(60)));
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(probeVideo(saved.string(), "width,height,pix_fmt"), "width=320\nheight=240\npix_fmt=gray\n");
    // Raw grey output is one byte a pixel with no header, 320 * 240 = 76800 bytes, so it can be
    // compared directly with the form's pixels. Reading through ffmpeg also shows that another
    // program understands the file.
    const std::string levels = commandOutput("ffmpeg -v error -i '" + saved.string() + "' -f rawvideo -pix_fmt gray -");
    const PictureBytes& painted = z.form().ignoredZones().pixels();
    EXPECT_TRUE(levels == std::string(painted.begin(), painted.end())) << "the file holds what the monitor ignores";

    // A copy, not a reference, or the comparison after cancelling would set the form's zones
    // against themselves.
    const GreyPicture before = z.form().ignoredZones();
    const std::string fileBefore = fileText(saved);
    z.openEditor();
    // Inverting and then painting makes sure there is a real difference for cancel to throw away.
    z.press("invertZones");
    drag(z.canvas(), Qt::LeftButton, {10, 200}, {300, 200});
    z.press("cancelZones");
    EXPECT_EQ(z.editing.editor(), nullptr);
    EXPECT_TRUE(z.form().ignoredZones() == before);
    EXPECT_EQ(fileText(saved), fileBefore);

    z.openEditor();
    z.press("clearZones");
    z.press("confirmZones");
    // The file is removed as part of the keeper's writing, so its absence can be checked only
    // after this wait.
    ASSERT_TRUE(z.keeper.waitUntilWritten(std::chrono::seconds(60)));
    EXPECT_FALSE(ignoresSome(z.form().ignoredZones()));
    EXPECT_FALSE(fs::exists(saved)) << "zones that ignore nothing need no file";
}

TEST(IgnoreZoneEditor, WithoutAFrameYetItPaintsOnGreyAtTheZonesSize)
{
    TempFolder folder;
    ZonesRun z(folder.path() / "varnok.conf");
    ASSERT_TRUE(chosenAndSaved(z.keeper, leftHalf(160, 120)));
    z.openEditor();
    EXPECT_EQ(z.canvas().size(), QSize(160, 120));
    // The saved zones cover x below 80 of 160. Inverted, (120, 60) is ignored and (40, 60) is
    // watched.
    z.press("invertZones");
    z.press("confirmZones");
    EXPECT_EQ(z.form().ignoredZones().width(), 160);
    EXPECT_TRUE(ignoredAt(z.form().ignoredZones(), {120, 60}));
    EXPECT_FALSE(ignoredAt(z.form().ignoredZones(), {40, 60}));

    // A second run with a folder of its own, so that neither a frame nor saved zones can suggest a
    // size.
    TempFolder other;
    ZonesRun first(other.path() / "varnok.conf");
    first.openEditor();
    EXPECT_EQ(first.canvas().size(), QSize(640, 480)) << "the usual camera's size when nothing is known";
}

TEST(IgnoreZoneEditor, ASaveThatFailsIsSaidInABoxAndTheZonesApplyAllTheSame)
{
    TempFolder folder;
    // Made before the run starts, so a folder already stands at the path where the picture should
    // go when the zones are confirmed.
    fs::create_directory(folder.path() / "ignore-zones.png");  // what even root cannot write as a file
    ZonesRun z(folder.path() / "varnok.conf");
    z.showFrame({0, 0, kWidth, kHeight}, false);
    z.openEditor();
    drag(z.canvas(), Qt::LeftButton, {40, 60}, {200, 60});
    z.press("confirmZones");
    QMessageBox* box = nullptr;
    // The failure is reported some time after confirming, so this polls with the event loop
    // running. The assignment inside the condition keeps the box found for the check of its text.
    QTRY_VERIFY_WITH_TIMEOUT((box = z.dialog.findChild<QMessageBox*>(QStringLiteral("zonesNotSaved"))) &&
                                 box->isVisible(),
                             10000);
    EXPECT_TRUE(box->text().contains(qPath(folder.path() / "ignore-zones.png"))) << box->text().toStdString();
    EXPECT_TRUE(ignoredAt(z.form().ignoredZones(), {120, 60}));
}

// What stands at the zones' path before the program starts, and what the start must make of it.
struct StartCase {
    const char* what;
    std::function<void(const fs::path& file)> make;
    bool fresh;
    bool leftHalfIgnored;
    bool unreadable;  // said in the log
};

TEST(ZoneKeeper, TheSavedZonesApplyAtStartAndAFileThatIsNoPictureIsOneLogLine)
{
    const auto byFfmpeg = [](const fs::path& file) {
        // Left half 255 on 64 x 48, written by another program than this one.
        const std::string command = "ffmpeg -v error -f lavfi -i 'color=black:s=64x48,format=gray,"
                                    "geq=lum=if(lt(X\\,32)\\,255\\,0)' -frames:v 1 -y '" +
                                    file.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    const std::vector<StartCase> cases{
        {"no file", [](const fs::path&) {}, false, false, false},
        {"a saved file", byFfmpeg, false, true, false},
        {"a saved file with --fresh", byFfmpeg, true, false, false},
        {"a damaged file", [](const fs::path& file) { saveText(file, "\x89PNG\r\n\x1a\n broken"); }, false, false,
         true},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, false, false, true},
    };
    for (const StartCase& c : cases) {
        TempFolder folder;
        const fs::path file = folder.path() / "ignore-zones.png";
        // Has to come before the ZonesRun below, since the saved zones are read while that is
        // being built.
        c.make(file);
        CommandLine options;
        options.fresh = c.fresh;
        ZonesRun z(folder.path() / "varnok.conf", options);
        const GreyPicture& zones = z.form().ignoredZones();
        EXPECT_EQ(ignoresSome(zones), c.leftHalfIgnored) << c.what;
        if (c.leftHalfIgnored) {
            EXPECT_EQ(zones.width(), 64) << c.what;
            // Columns 31 and 32 lie on either side of the edge between the halves, so a picture
            // read one column off, or stretched, fails here.
            EXPECT_TRUE(ignoredAt(zones, {10, 40}) && ignoredAt(zones, {31, 0})) << c.what;
            EXPECT_FALSE(ignoredAt(zones, {32, 0}) || ignoredAt(zones, {63, 47})) << c.what;
        }
        const std::string& log = z.form().Memo1.text();
        // Counted and not just searched for, so the same complaint logged twice fails as well.
        EXPECT_EQ(countOf(log, "無法讀取忽略區域"), c.unreadable ? 1u : 0u) << c.what << "\n" << log;
        if (c.unreadable) {
            EXPECT_NE(log.find("無法讀取忽略區域 (" + file.string() + ")\r\n"), std::string::npos)
                << c.what << "\n" << log;
        }
    }
}

// The colour drawn at `at` of the preview panel as it is on screen.
QColor previewAt(QWidget& panel, QPoint at)
{
    return panel.grab().toImage().pixelColor(at);
}

bool tinted(const QColor& colour)
{
    // The tint lifts red over two equal channels. The bare frame has 128 in all three, and 128 is
    // not above 128 + 40, so it does not count as tinted.
    return colour.red() > colour.green() + 40 && colour.green() == colour.blue();
}

TEST(PanelWidget, TheZonesAreTintedOverThePreviewWhileAskedForOrWhileTheEditorIsOpen)
{
    struct Picture {
        const char* what;
        Bounds area;
        bool scaled;
        QPoint inZone, outside;
    };
    // In the second picture the frame is drawn at half size from (20, 10). Panel point (60, 70) is
    // frame pixel ((60 - 20) * 2, (70 - 10) * 2) = (80, 120), the same spot as in the first
    // picture, and (140, 70) is (240, 120).
    for (const Picture& p : {Picture{"as delivered", {0, 0, kWidth, kHeight}, false, {80, 120}, {240, 120}},
                             Picture{"scaled to half", {20, 10, 160, 120}, true, {60, 70}, {140, 70}}}) {
        TempFolder folder;
        ZonesRun z(folder.path() / "varnok.conf");
        z.showFrame(p.area, p.scaled);
        ASSERT_TRUE(chosenAndSaved(z.keeper, leftHalf(kWidth / 4, kHeight / 4)));
        auto& panel = z.in<QWidget>(z.window, "Panel1");
        auto& shown = z.in<QCheckBox>(z.dialog, "showZones");
        // The point outside must keep the frame's exact grey in both states, so a tint spread over
        // the whole panel fails too.
        const auto expectTint = [&](bool on, const char* when) {
            EXPECT_EQ(tinted(previewAt(panel, p.inZone)), on) << p.what << ", " << when;
            EXPECT_EQ(previewAt(panel, p.outside), QColor(kFrameGrey, kFrameGrey, kFrameGrey))
                << p.what << ", " << when;
        };
        expectTint(false, "not asked for");
        z.dialog.showCurrent();
        shown.setChecked(true);
        expectTint(true, "asked for");
        shown.setChecked(false);
        expectTint(false, "no longer asked for");
        // The box is unticked by now, so the tint seen next comes from the open editor alone.
        z.openEditor();
        expectTint(true, "while the editor is open");
        z.press("cancelZones");
        expectTint(false, "once the editor is closed");
    }
}

}  // namespace
}  // namespace varnok::test
