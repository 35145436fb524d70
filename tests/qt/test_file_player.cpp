// The player on the monitor's own files, off screen with its real decoding
// thread and timer: what it shows, and that it lets go of the file in time.
#include "browser/FilePlayer.h"
#include "support/PlayedFiles.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

constexpr int kPatience = 20000;  // milliseconds; a clip of a second plays in far less on any machine

// A clip twice as wide as high, in a player taller than wide: the picture
// spans the width, with black bands above and below it.
const FrameSize kClipSize{80, 40};

struct Shown {
    explicit Shown(const FilePlayer& player)
        : picture(player.findChild<QWidget*>(QStringLiteral("picture"))),
          message(player.findChild<QLabel*>(QStringLiteral("message"))),
          button(player.findChild<QToolButton*>(QStringLiteral("playButton"))),
          position(player.findChild<QLabel*>(QStringLiteral("position")))
    {
    }
    QImage image() const { return picture->grab().toImage(); }
    // The middle of quarter q (as quarterColour counts them) of a 2:1
    // picture across the whole width, halfway down.
    QColor quarter(int q) const
    {
        const QImage shown = image();
        const int width = shown.width();
        const int x = q % 2 == 0 ? width / 4 : 3 * width / 4;
        const int y = shown.height() / 2 + (q < 2 ? -width / 8 : width / 8);
        return shown.pixelColor(x, y);
    }
    bool blank() const
    {
        const QImage shown = image();
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4)
                if (shown.pixelColor(x, y) != Qt::black)
                    return false;
        return true;
    }

    QWidget* picture;
    QLabel* message;
    QToolButton* button;
    QLabel* position;
};

QColor colourOf(int frame, int quarter)
{
    const auto bgr = quarterColour(frame, quarter);
    return QColor(bgr[2], bgr[1], bgr[0]);
}

struct PlayerOnScreen {
    PlayerOnScreen()
    {
        player->resize(320, 400);
        player->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(player.get()));
    }
    std::unique_ptr<FilePlayer> player = std::make_unique<FilePlayer>();
    Shown shown{*player};
    TempFolder folder;
};

TEST(FilePlayer, ShowsTheFirstPictureThenPlaysTheClipToItsLastFitted)
{
    PlayerOnScreen p;
    const fs::path clip = p.folder.path() / "clip.avi";
    writeClip(clip, kClipSize, 10);
    p.player->open(QString::fromStdString(clip.string()));
    EXPECT_EQ(p.shown.button->text(), "暫停");
    p.shown.button->click();  // before any picture came: the first stays
    EXPECT_EQ(p.shown.button->text(), "播放");
    EXPECT_EQ(p.shown.button->accessibleName(), "播放");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.shown.blank(); }, kPatience));
    EXPECT_EQ(p.shown.position->text(), "00:00 / 00:01");
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(p.shown.quarter(q).name(), colourOf(0, q).name()) << "quarter " << q;

    p.shown.button->click();
    EXPECT_EQ(p.shown.button->text(), "暫停");
    EXPECT_EQ(p.shown.button->accessibleName(), "暫停");
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.shown.position->text() == "00:01 / 00:01"; }, kPatience))
        << p.shown.position->text().toStdString();
    EXPECT_EQ(p.shown.button->text(), "播放");
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(p.shown.quarter(q).name(), colourOf(9, q).name()) << "quarter " << q;
    const QImage shown = p.shown.image();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, 2).name(), "#000000") << "the picture keeps its shape";
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() - 3).name(), "#000000");

    p.shown.button->click();  // once more, from the start
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.shown.position->text() == "00:00 / 00:01"; }, kPatience));
}

TEST(FilePlayer, ClearedItShowsNothingAndNoLatePictureOfTheClip)
{
    PlayerOnScreen p;
    const fs::path clip = p.folder.path() / "clip.avi";
    const fs::path snapshot = p.folder.path() / "snapshot.jpg";
    writeClip(clip, kClipSize, 100);
    writeSnapshot(snapshot, kClipSize);
    p.player->open(QString::fromStdString(clip.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.shown.blank(); }, kPatience));

    p.player->clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.shown.blank());
    EXPECT_EQ(p.shown.position->text(), "");
    EXPECT_FALSE(p.shown.button->isEnabled());

    // The snapshot shows still, and no picture of the clip comes after it.
    p.player->open(QString::fromStdString(snapshot.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.shown.blank(); }, kPatience));
    EXPECT_FALSE(p.shown.button->isEnabled());
    EXPECT_EQ(p.shown.position->text(), "");
    for (int q = 0; q < 4; ++q) {
        const QColor shown = p.shown.quarter(q);
        const QColor written = colourOf(0, q);
        EXPECT_NEAR(shown.red(), written.red(), 8) << "quarter " << q;
        EXPECT_NEAR(shown.green(), written.green(), 8) << "quarter " << q;
        EXPECT_NEAR(shown.blue(), written.blue(), 8) << "quarter " << q;
    }
}

TEST(FilePlayer, AFileItCannotPlayShowsWhyInItsPlace)
{
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        const char* reason;
    };
    const Case cases[] = {
        {"missing", nullptr, "檔案不存在"},
        {"not a video", "a list of events\n", "不是可以解碼的影片或圖片"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerOnScreen p;
        const fs::path file = p.folder.path() / "event.avi";
        if (c.bytes)
            saveText(file, c.bytes);
        p.player->open(QString::fromStdString(file.string()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.shown.message->isVisible(); }, kPatience));
        const QString text = p.shown.message->text();
        EXPECT_TRUE(text.startsWith("無法播放：")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_FALSE(p.shown.picture->isVisible());
        EXPECT_FALSE(p.shown.button->isEnabled());
    }
}

TEST(FilePlayer, CanGoWhileItDecodes)
{
    struct Case {
        const char* name;
        bool played;  // some of it shown before the player goes
    };
    for (const Case& c : {Case{"at once", false}, Case{"while playing", true}}) {
        SCOPED_TRACE(c.name);
        PlayerOnScreen p;
        const fs::path clip = p.folder.path() / "clip.avi";
        writeClip(clip, {160, 120}, 100);
        p.player->open(QString::fromStdString(clip.string()));
        if (c.played) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return p.shown.position->text().startsWith("00:01"); }, kPatience));
        }
        p.player.reset();
        QCoreApplication::processEvents();  // news the decoding thread sent last
    }
}

}  // namespace
}  // namespace varnok::test
