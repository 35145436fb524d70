// The event browser over an index made as the monitor makes it, driven as an
// operator and assistive tools drive it.
#include "browser/EventBrowser.h"
#include "browser/EventGridModel.h"
#include "browser/FilePlayer.h"
#include "browser/EventTimeline.h"
#include "window/MonitorWindow.h"
#include "events/EventStore.h"
#include "record/FileLock.h"
#include "support/FormFixture.h"
#include "support/PlayedFiles.h"
#include "support/VideoFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDesktopServices>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace varnok::test {
namespace {

// Only an upper limit: a wait ends as soon as its condition holds, so a passing test does not take
// this long.
constexpr int kWaitMs = 20000;

// Lets the window and its worker work until `condition` holds; false when
// it has not after a long while.
template <typename Condition>
bool soon(Condition condition)
{
    return QTest::qWaitFor(condition, kWaitMs);
}

// Stands in for the desktop's player: what it was asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so open() has to be a slot taking a QUrl. That is why the
    // class has Q_OBJECT and the moc file is included at the end.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler is set for the whole process; without this, file links opened in later tests
    // would still be directed to this object.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<std::string> paths;
public slots:
    void open(const QUrl& url) { paths.push_back(url.toLocalFile().toStdString()); }
};

QByteArray jpegOf(const QColor& colour, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG loses a little colour even at this quality, so the tests compare with near() and not
    // for equality.
    EXPECT_TRUE(picture.save(&buffer, "JPG", 95));
    return bytes;
}

// Seconds on the index's clock: the local time counted as if it were UTC.
double indexSeconds(const QDateTime& local)
{
    // The date and time are relabelled as UTC, not converted. Where the clock is eight hours
    // ahead, 10:00 stays 10:00, while converting would give 02:00 and could put an event on
    // another day.
    return static_cast<double>(QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch());
}

double indexSeconds(const char* when)
{
    // The text must match this pattern exactly, since fromString() gives an invalid time for
    // anything else.
    return indexSeconds(QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// An index with events, each with a recording and a snapshot in a folder
// of its own and a thumbnail of a colour of its own.
class BrowsedIndex {
public:
    struct Made {
        std::int64_t id;
        fs::path recording;
        fs::path snapshot;
    };

    fs::path database() const { return folder_.path() / "events.sqlite"; }

    fs::path folder() const { return folder_.path(); }

    Made add(double start, double seconds, int score, const QColor& colour)
    {
        // The files are named after the whole second of the start, so two events added for the
        // same second would share and overwrite their files.
        const std::string stem = std::to_string(static_cast<std::int64_t>(start));
        const fs::path recording = folder_.path() / (stem + ".avi");
        std::ofstream(recording) << "RIFF";
        const fs::path snapshot = snapshotOf(stem, colour);
        const std::int64_t id = addWith(start, seconds, score, colour,
                                        {{recording.string(), "recording"}, {snapshot.string(), "snapshot"}});
        return {id, recording, snapshot};
    }

    // A snapshot of one colour, named after `stem`.
    fs::path snapshotOf(const std::string& stem, const QColor& colour) const
    {
        const fs::path snapshot = folder_.path() / (stem + ".jpg");
        std::ofstream(snapshot, std::ios::binary) << jpegOf(colour, {64, 48}).toStdString();
        return snapshot;
    }

    std::int64_t addWith(double start, double seconds, int score, const QColor& colour, std::vector<IndexedFile> files)
    {
        // The id is 0 because addEvent() returns the real one. The highest product is derived from
        // the score, so a score of 45 gives 1800, which the test of the measures looks for; 30 and
        // 900 are the thresholds.
        const IndexedEvent event{0, start, start + seconds, 30, 900, score, score * 40, "compressed", std::move(files),
                                 false};
        const std::int64_t id = store().addEvent(event);
        const QByteArray thumbnail = jpegOf(colour, {32, 24});
        // The store is given a pointer and a length into the local byte array, which therefore has
        // to stay alive until the call returns.
        store().setThumbnail(id, {reinterpret_cast<const std::uint8_t*>(thumbnail.data()),
                                  static_cast<std::size_t>(thumbnail.size())});
        return id;
    }

    EventStore& store()
    {
        // The index is created at the first use of the store, so database() names a file that need
        // not exist yet.
        if (!store_)
            store_.emplace(database());
        return *store_;
    }

private:
    // Declared before the store so that it is destroyed after it: the index is closed before its
    // folder goes.
    TempFolder folder_;
    std::optional<EventStore> store_;
};

// Three days: the newest with red, green and blue events, in that order.
struct ThreeDays {
    BrowsedIndex index;
    std::vector<BrowsedIndex::Made> newest;
    ThreeDays()
    {
        // The days hold one, two and three events, so a wrong day shows up as a wrong count. Each
        // event of the two later days has a colour of its own, which tells the tiles apart.
        index.add(indexSeconds("2026-12-14 23:59:00"), 3, 50, Qt::yellow);
        index.add(indexSeconds("2026-12-15 08:00:00"), 2, 60, Qt::cyan);
        index.add(indexSeconds("2026-12-15 09:00:00"), 2, 70, Qt::magenta);
        newest.push_back(index.add(indexSeconds("2026-12-16 10:00:00"), 4.5, 40, Qt::red));
        newest.push_back(index.add(indexSeconds("2026-12-16 11:30:15"), 1, 45, Qt::green));
        // Runs two seconds, past midnight, yet the tests expect it under the 16th, the day it
        // starts on.
        newest.push_back(index.add(indexSeconds("2026-12-16 23:59:59"), 2, 99, Qt::blue));
        // Five measures, one for each second from the start of the red event, with scores of 35 to
        // 39.
        for (std::int64_t second = 0; second < 5; ++second)
            index.store().putMeasure({static_cast<std::int64_t>(indexSeconds("2026-12-16 10:00:00")) + second,
                                      35 + int(second), 1400, 30, 900});
    }
};

template <typename Widget = QWidget>
Widget& child(QWidget& window, const char* name)
{
    // The search goes through the whole tree below the window and needs both the object name and
    // the widget type to match; a name on a widget of another type counts as not found.
    auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

// Assistive tools hear that a list's items changed only while one runs,
// never off screen: each look starts afresh, as a screen reader just started.
QAccessibleInterface* accessible(QWidget& window, const char* name)
{
    QWidget& widget = child(window, name);
    // Qt keeps one interface for each object and returns it again on the next query. Deleting it
    // forces a new one, and also means that a pointer from an earlier call for the same widget
    // must not be used any more.
    if (QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(&widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(seen));
    return QAccessible::queryAccessibleInterface(&widget);
}

// The items of a list or grid as assistive tools read them.
std::vector<std::string> itemNames(QWidget& window, const char* list)
{
    QAccessibleInterface* view = accessible(window, list);
    std::vector<std::string> names;
    // A list shows each of its items as a child, so the names come in the order of the rows, and
    // an empty list gives an empty vector.
    for (int i = 0; i < view->childCount(); ++i)
        names.push_back(view->child(i)->text(QAccessible::Name).toStdString());
    return names;
}

void press(QWidget& window, const char* button)
{
    QAccessibleInterface* control = accessible(window, button);
    // A failed assertion leaves only this function, not the test that called it. The button is
    // then left unpressed, and the caller's next wait fails as well.
    ASSERT_TRUE(control->state().focusable && !control->state().disabled) << button;
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The middle of the tile's picture, as drawn.
QColor tileColour(QWidget& window, int tile)
{
    auto& grid = child<QListView>(window, "events");
    QAccessibleInterface* item = accessible(window, "events")->child(tile);
    // Without such a tile the colour is invalid and its channels read 0, so near() does not match
    // it with any colour used for the events.
    if (!item)
        return {};
    // The accessible rectangle is in screen coordinates, so the point is mapped back into the
    // viewport before the pixel is read.
    const QRect cell = item->rect();
    const QPoint middle = grid.viewport()->mapFromGlobal(QPoint(cell.center().x(), cell.top() + 52));
    // Grabbing paints the viewport, and painting a tile is what makes the model ask for its
    // thumbnail. Calling this again and again within soon() therefore also drives the loading.
    return grid.viewport()->grab().toImage().pixelColor(middle);
}

bool near(const QColor& shown, const QColor& made)
{
    // The limit holds for each channel on its own: a full red of 255 may be shown as 232, a
    // difference of 23, but not as 231.
    constexpr int kJpegSlack = 24;
    return std::abs(shown.red() - made.red()) < kJpegSlack && std::abs(shown.green() - made.green()) < kJpegSlack &&
           std::abs(shown.blue() - made.blue()) < kJpegSlack;
}

QMessageBox* openBox()
{
    // Hidden boxes are passed over, so a box that was answered but not yet deleted does not count
    // as open.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// The tray menu's entry that opens the browser.
QAction* trayEntry()
{
    // Looks through all widgets of the application, since the menu need not be a child of the
    // window. The text has to match whole, including the ellipsis.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget))
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("事件紀錄…"))
                    return action;
    return nullptr;
}

// The middle of the chosen event's picture, as shown.
QColor eventPictureColour(QWidget& browser)
{
    const QPixmap picture = child<QLabel>(browser, "eventPicture").pixmap();
    // With no picture shown the result is an invalid colour, so a wait with near() goes on until a
    // picture arrives.
    return picture.isNull() ? QColor() : picture.toImage().pixelColor(picture.rect().center());
}

struct OpenBrowser {
    explicit OpenBrowser(const fs::path& database, const PlayerFactory& player = {}) : browser(database, player)
    {
        // The window is shown at once, but its lists are filled later by the worker, so a test has
        // to wait with soon() before it reads them.
        browser.showCurrent();
    }
    QAbstractItemModel& events() { return *child<QListView>(browser, "events").model(); }
    QString status() { return child<QLabel>(browser, "status").text(); }
    // Chooses the day's event by keyboard, from the first.
    void chooseEvent(int tile)
    {
        auto& grid = child<QListView>(browser, "events");
        grid.setFocus();
        // Home gives a fixed starting point whatever was chosen before: for tile 2 the keys are
        // Home, Right, Right. The grid must already be filled, or there is nothing for the keys to
        // move over.
        QTest::keyClick(&grid, Qt::Key_Home);
        for (int step = 0; step < tile; ++step)
            QTest::keyClick(&grid, Qt::Key_Right);
    }
    std::vector<std::string> files() { return itemNames(browser, "eventFiles"); }
    EventBrowser browser;
};

TEST(EventBrowser, ListsTheDaysNewestFirstAndShowsTheChosenDaysThumbnails)
{
    ThreeDays fx;
    OpenBrowser b(fx.index.database());
    const std::vector<std::string> days{"2026-12-16（3）", "2026-12-15（2）", "2026-12-14（1）"};
    ASSERT_TRUE(soon([&] { return itemNames(b.browser, "days") == days; }));
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 3; })) << b.events().rowCount();
    // The days run from the newest down, but the events within a day run from the earliest on, so
    // tile 0 is the red one at 10:00:00.
    EXPECT_EQ(itemNames(b.browser, "events"),
              (std::vector<std::string>{"10:00:00，4.5 秒，分數 40", "11:30:15，1.0 秒，分數 45",
                                        "23:59:59，2.0 秒，分數 99"}));
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int tile = 0; tile < 3; ++tile)
        ASSERT_TRUE(soon([&] { return near(tileColour(b.browser, tile), colours[tile]); }))
            << tile << " " << tileColour(b.browser, tile).name().toStdString();

    auto& dayList = child<QListWidget>(b.browser, "days");
    dayList.setFocus();
    // One step down from the newest day, which is the current one at opening, leads to the 15th
    // with its two events.
    QTest::keyClick(&dayList, Qt::Key_Down);
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 2; })) << b.events().rowCount();
    EXPECT_EQ(itemNames(b.browser, "events")[1], "09:00:00，2.0 秒，分數 70") << "that day's, not another's";
    ASSERT_TRUE(soon([&] { return near(tileColour(b.browser, 1), Qt::magenta); }));
}

TEST(EventBrowser, AChosenEventShowsItsMeasuresAndFilesAndPlaysThem)
{
    ThreeDays fx;
    // Removed from the disk only; the index still lists it, which is the state the last part of
    // this test needs.
    fs::remove(fx.newest[2].recording);
    OpenedUrls opened;
    std::vector<std::string> playedHere;
    OpenBrowser b(fx.index.database(), [&playedHere](QWidget* parent) {
        return EmbeddedPlayer{new QLabel(parent), [&playedHere](const QString& path) {
                                  playedHere.push_back(path.toStdString());
                              }, [] {}};
    });
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 3; })) << b.events().rowCount();

    b.chooseEvent(1);
    const std::string green = fx.newest[1].recording.filename().string();
    ASSERT_TRUE(soon([&] { return !b.files().empty(); }));
    EXPECT_EQ(b.files(), (std::vector<std::string>{green + "（錄影）",
                                                    fx.newest[1].snapshot.filename().string() + "（圖片）"}));
    const std::string measures = accessible(b.browser, "eventMeasures")->text(QAccessible::Name).toStdString();
    // The figures follow from the event as added: it starts at 11:30:15 and lasts one second, and
    // its score of 45 gives a product of 45 × 40 = 1800.
    for (const char* shown : {"開始　2026-12-16 11:30:15", "結束　2026-12-16 11:30:16", "最高分數　45（閥值 30）",
                              "最高乘積　1800（閥值 900）", "影像壓縮模式"})
        EXPECT_NE(measures.find(shown), std::string::npos) << shown << " in " << measures;
    const QPixmap picture = child<QLabel>(b.browser, "eventPicture").pixmap();
    // The snapshot is only 64 pixels wide, so reaching this width shows that it was scaled up.
    EXPECT_EQ(picture.width(), kEventPictureSize.width()) << "large";
    EXPECT_TRUE(near(picture.toImage().pixelColor(picture.rect().center()), Qt::green));

    press(b.browser, "play");  // a button pressed by an assistive tool is clicked a moment later
    ASSERT_TRUE(soon([&] { return opened.paths.size() == 1u; })) << opened.paths.size();
    EXPECT_EQ(opened.paths[0], fx.newest[1].recording.string());
    QTest::keyClick(&child<QListView>(b.browser, "events"), Qt::Key_Return);
    // A key click is handled before keyClick() returns, so no wait is needed here, unlike after
    // press(). The list now holds the same path twice, from the button and from the key.
    EXPECT_EQ(opened.paths, std::vector<std::string>(2, fx.newest[1].recording.string())) << "Return on an event";
    press(b.browser, "showInFolder");
    ASSERT_TRUE(soon([&] { return opened.paths.size() == 3u; })) << opened.paths.size();
    EXPECT_EQ(opened.paths[2], fx.newest[1].recording.parent_path().string());
    press(b.browser, "playHere");
    ASSERT_TRUE(soon([&] { return playedHere.size() == 1u; }));
    EXPECT_EQ(playedHere[0], fx.newest[1].recording.string());
    EXPECT_TRUE(child(b.browser, "player").isVisible());

    b.chooseEvent(2);
    const std::string gone = fx.newest[2].recording.filename().string() + "（檔案已不存在）";
    // The former event's files may still be listed until the worker has answered, so the wait is
    // for this very name and not just for a list with something in it.
    ASSERT_TRUE(soon([&] { return !b.files().empty() && b.files()[0] == gone; }));
    // Chooses the missing recording itself, because the snapshot next to it still exists and could
    // be opened.
    child<QListWidget>(b.browser, "eventFiles").setCurrentRow(0);
    EXPECT_TRUE(accessible(b.browser, "play")->state().disabled) << "nothing to play, and no error box";
    EXPECT_EQ(openBox(), nullptr);
}

TEST(EventBrowser, DeletingAsksFirstThenTakesTheFilesTheTileAndACountAway)
{
    struct Case {
        const char* how;  // the Delete key or the button
        QMessageBox::StandardButton answer;
        bool writing;  // the recording is still being written
        bool gone;
    };
    // The three cases are a confirmed deletion by key, a cancelled one by button, and a confirmed
    // one that has to be refused because the recording is in use.
    for (const Case& c : {Case{"key", QMessageBox::Yes, false, true}, Case{"button", QMessageBox::Cancel, false, false},
                          Case{"button", QMessageBox::Yes, true, false}}) {
        SCOPED_TRACE(std::string(c.how) + (c.writing ? " writing" : ""));
        ThreeDays fx;
        const BrowsedIndex::Made& green = fx.newest[1];
        std::optional<FileLock> writer;
        // The lock is held by the test in the place of the recorder. It is declared after the
        // fixture, so it is released before the folder is removed.
        if (c.writing)
            writer.emplace(green.recording.string());
        OpenBrowser b(fx.index.database());
        ASSERT_TRUE(soon([&] { return b.events().rowCount() == 3; })) << b.events().rowCount();
        b.chooseEvent(1);
        if (std::string(c.how) == "key")
            QTest::keyClick(&child<QListView>(b.browser, "events"), Qt::Key_Delete);
        else
            press(b.browser, "deleteEvent");
        ASSERT_TRUE(soon([&] { return openBox() != nullptr; }));
        openBox()->button(c.answer)->click();

        if (c.gone) {
            ASSERT_TRUE(soon([&] { return b.events().rowCount() == 2; })) << b.events().rowCount();
            EXPECT_EQ(itemNames(b.browser, "days")[0], "2026-12-16（2）");
            EXPECT_FALSE(fs::exists(green.recording) || fs::exists(green.snapshot));
            continue;
        }
        if (c.writing) {
            ASSERT_TRUE(soon([&] { return b.status().contains(QStringLiteral("正在寫入")); }));
        }
        // Whatever was asked of the worker is done once a later question is answered.
        child<QListWidget>(b.browser, "days").setCurrentRow(1);
        // Two is the 15th's own number of events, not the 16th's less one. Once it shows, the
        // worker has got past anything asked before, so the checks below cannot run too early.
        ASSERT_TRUE(soon([&] { return b.events().rowCount() == 2; })) << b.events().rowCount();
        EXPECT_TRUE(fs::exists(green.recording));
        EXPECT_EQ(itemNames(b.browser, "days")[0], "2026-12-16（3）");
    }
}

TEST(EventBrowser, AnIndexNotMadeYetIsEmptyAndOneUnreadableSaysWhy)
{
    TempFolder folder;
    const fs::path missing = folder.path() / "events.sqlite";
    OpenBrowser none(missing);
    ASSERT_TRUE(soon([&] { return none.status() == QStringLiteral("尚無事件紀錄"); })) << none.status().toStdString();
    EXPECT_TRUE(itemNames(none.browser, "days").empty());
    EXPECT_EQ(openBox(), nullptr);

    const fs::path garbage = folder.path() / "garbage.sqlite";
    // The file has the size of a small database but no SQLite header, so reading it fails, unlike
    // the file that is missing above, which only means that there are no events.
    std::ofstream(garbage) << std::string(8192, 'x');
    OpenBrowser unreadable(garbage);
    ASSERT_TRUE(soon([&] { return unreadable.status().startsWith(QStringLiteral("無法讀取事件紀錄：")); }));
    EXPECT_EQ(openBox(), nullptr);
}

TEST(EventBrowser, LiveFollowsTodayAsTheMonitorIndexesIt)
{
    ThreeDays fx;
    OpenBrowser b(fx.index.database());
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 3; })) << b.events().rowCount();
    press(b.browser, "live");
    // The fixture puts no event on the current day, so the switch to today shows as a fall from
    // three events to none.
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 0; })) << b.events().rowCount();

    const double now = indexSeconds(QDateTime::currentDateTime());
    const BrowsedIndex::Made made = fx.index.add(now, 1, 77, Qt::white);
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 1; })) << b.events().rowCount();
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    ASSERT_TRUE(soon([&] { return itemNames(b.browser, "days")[0] == today + "（1）"; }));
    EXPECT_EQ(child<QListWidget>(b.browser, "days").currentRow(), 0) << "today stays chosen";

    // These were all the files of the event, and the event is expected to go from the grid
    // together with them.
    fx.index.store().forgetFiles({made.recording.string(), made.snapshot.string()});  // as retention does
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 0; })) << b.events().rowCount();

    // The monitor found its index damaged, moved it aside and made another.
    fs::rename(fx.index.database(), fx.index.database().string() + ".damaged");
    EventStore rebuilt(fx.index.database());
    // The new index holds a single event without files, so a count of 1 can only come from it: the
    // old index had none left for today.
    rebuilt.addEvent({0, now, now + 1, 30, 900, 50, 2000, "snapshots", {}, false});
    EXPECT_TRUE(soon([&] { return b.events().rowCount() == 1; })) << "the browser reads the new index";
}

// Scrolling through a day of a thousand events keeps a few screens of
// thumbnails decoded; one that went is asked for again when drawn again.
TEST(EventBrowser, TheGridKeepsOnlyTheThumbnailsLookedAtLatest)
{
    std::vector<std::int64_t> asked;
    EventGridModel model([&](std::int64_t event) { asked.push_back(event); });
    std::vector<IndexedEvent> events;
    for (std::int64_t id = 1; id <= 1000; ++id)
        events.push_back({id, 1e9 + id, 1e9 + id, 30, 900, 40, 1600, "snapshots", {}, true});
    model.showEvents(events);
    QImage picture(kThumbnailSize, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto shown = [&](int row) {
        // Asking for the decoration has two effects: it returns the thumbnail or the placeholder,
        // and where none is kept it also asks for one through the callback. Equal cache keys mean
        // the very same pixmap, so no pixels need comparing.
        return model.data(model.index(row), Qt::DecorationRole).value<QPixmap>().cacheKey() !=
               placeholderThumbnail().cacheKey();
    };
    for (int row = 0; row < 1000; ++row) {
        shown(row);
        // The callback runs inside data(), so the last id asked for is that of the row just drawn:
        // row 0 asks for event 1, row 999 for event 1000.
        model.setThumbnail(asked.back(), picture);
    }
    asked.clear();
    // Row 0 was filled first and not drawn since, so its thumbnail has long made room for later
    // ones.
    EXPECT_FALSE(shown(0));
    EXPECT_EQ(asked, std::vector<std::int64_t>{1}) << "asked for again";
    int kept = 0;
    // This pass draws every row but answers none of the requests, so it counts what was kept
    // without adding to it.
    for (int row = 0; row < 1000; ++row)
        kept += shown(row) ? 1 : 0;
    EXPECT_EQ(kept, static_cast<int>(kMostThumbnailsKept));
    EXPECT_TRUE(shown(999));
}

TEST(EventBrowser, TabGoesFromTheDaysToTheTimelineTheGridAndTheButtons)
{
    ThreeDays fx;
    OpenBrowser b(fx.index.database());
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 3; })) << b.events().rowCount();
    b.chooseEvent(0);
    // Tab skips disabled widgets, so an event must be chosen and its files listed before the
    // buttons can take their places in the order.
    ASSERT_TRUE(soon([&] { return !b.files().empty(); }));
    child<QListWidget>(b.browser, "days").setFocus();
    std::vector<std::string> order;
    // Seven stops, each noted before Tab moves on. The browser was opened without a player, and
    // the expected order accordingly has no "playHere".
    for (int press = 0; press < 7; ++press) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        order.push_back(focus->objectName().toStdString());
        EXPECT_FALSE(focus->accessibleName().isEmpty()) << order.back();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"days", "timeline", "events", "eventFiles", "play", "showInFolder",
                                               "deleteEvent"}));

    auto& timeline = child<EventTimeline>(b.browser, "timeline");
    timeline.setFocus();
    // Event 0 was chosen above, so one step to the right on the timeline must move the grid to row
    // 1: both show the same choice.
    QTest::keyClick(&timeline, Qt::Key_Right);
    EXPECT_EQ(child<QListView>(b.browser, "events").currentIndex().row(), 1) << "the next event on the timeline";

    const TimelineMapping mapping = timeline.mapping();
    // One second after the start is the middle of this two-second event, exactly midnight at the
    // end of the day. The mapping turns that time into the position to click.
    const QPoint onBlue(static_cast<int>(mapping.xOf(indexSeconds("2026-12-16 23:59:59") + 1)), timeline.height() / 2);
    QTest::mouseClick(&timeline, Qt::LeftButton, {}, onBlue);
    EXPECT_EQ(child<QListView>(b.browser, "events").currentIndex().row(), 2) << "the event clicked on the timeline";
}

TEST(EventBrowser, TheTrayMenuAndCtrlHOpenItEvenFromAFieldOfTheMonitorWindow)
{
    ThreeDays fx;
    FormFixture monitor;
    MonitorWindow window{*monitor.form};
    EventBrowser browser(fx.index.database());
    window.offerEventBrowser([&browser] { browser.showCurrent(); });
    QAction* entry = trayEntry();
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_TRUE(browser.isVisible());

    // Closing only hides the browser here, so the same object can be opened a second time by the
    // shortcut.
    browser.close();
    monitor.cameras.answerAt(0);
    monitor.startUp();
    window.show();
    QApplication::setActiveWindow(&window);
    // A window's shortcuts work only while it is active, so the key must not be sent before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget& folderField = child(window, "Edit4");
    // The focus is put in a text field on purpose: the key goes to the field first, and the
    // shortcut has to work from there too.
    folderField.setFocus();
    QTest::keyClick(&folderField, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(browser.isVisible());
    ASSERT_TRUE(soon([&] { return itemNames(browser, "days").size() == 3; })) << "filled at each opening";
}

TEST(EventBrowser, ClosedOrDestroyedWhileReadingIsQuiet)
{
    ThreeDays fx;
    for (int run = 0; run < 5; ++run) {
        auto browser = std::make_unique<EventBrowser>(fx.index.database());
        browser->showCurrent();
        // One round of events lets the opening get under way before the browser is closed and
        // destroyed. How far the reading has come by then varies, hence several runs.
        QApplication::processEvents();
        browser->close();
        browser.reset();
    }
    // Delivers whatever is still queued after the last browser is gone. There is nothing to
    // compare; the test passes if none of this crashes or hangs.
    QApplication::processEvents();
}

// The browser at the size it opens with on a common screen, playing a
// compressed recording the monitor's recorder made.
TEST(EventBrowser, PlayingHereShowsTheRecordingMovingInThePicturesPlace)
{
    BrowsedIndex index;
    const fs::path recording = index.folder() / "recording.avi";
    writeRecording(recording, VideoCodec::Mpeg4Part2, 60);
    const double now = indexSeconds(QDateTime::currentDateTime());
    // The event has a recording but no snapshot, so the file chosen for playing can only be the
    // recording.
    index.addWith(now, 2, 50, Qt::red, {{recording.string(), "recording"}});
    OpenBrowser b(index.database(), embeddedFilePlayer);
    b.browser.resize(1180, 720);
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 1; })) << b.events().rowCount();
    b.chooseEvent(0);
    ASSERT_TRUE(soon([&] { return !b.files().empty(); }));
    press(b.browser, "playHere");

    QWidget& player = child(b.browser, "player");
    ASSERT_TRUE(soon([&] { return player.isVisible(); }));
    EXPECT_FALSE(child(b.browser, "eventPicture").isVisible()) << "no still beside it";
    QWidget& picture = child(player, "picture");
    // The player need not match the still's size exactly, but must fill at least three quarters of
    // it each way, so that it does not end up squeezed into a corner of the layout.
    EXPECT_GE(picture.height(), kEventPictureSize.height() * 3 / 4);
    EXPECT_GE(picture.width(), kEventPictureSize.width() * 3 / 4);
    // The recording's frames differ in light: the picture shown changes.
    std::vector<QImage> seen;
    const auto shownAnother = [&] {
        const QImage shown = picture.grab().toImage();
        // Black is left out because it may be the empty area before the first frame. A grab counts
        // only if it differs from the one before, so three entries mean that the picture changed
        // at least twice.
        if (shown.pixelColor(shown.rect().center()) != Qt::black && (seen.empty() || seen.back() != shown))
            seen.push_back(shown);
        return seen.size() >= 3;
    };
    EXPECT_TRUE(soon(shownAnother)) << seen.size() << " pictures";
}

TEST(EventBrowser, AnotherSnapshotChosenShowsInThePicturesPlace)
{
    BrowsedIndex index;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    std::vector<IndexedFile> files;
    for (const QColor& colour : colours) {
        // The number in front fixes the order: "0#ff0000", "1#00ff00", "2#0000ff". Sorted by
        // colour name alone, blue would come first and red last.
        const std::string stem = std::to_string(files.size()) + colour.name().toStdString();  // listed in this order
        files.push_back({index.snapshotOf(stem, colour).string(), "snapshot"});
    }
    index.addWith(indexSeconds(QDateTime::currentDateTime()), 3, 50, Qt::yellow, files);
    OpenBrowser b(index.database());
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 1; })) << b.events().rowCount();
    b.chooseEvent(0);
    ASSERT_TRUE(soon([&] { return b.files().size() == 3u; }));
    ASSERT_TRUE(soon([&] { return near(eventPictureColour(b.browser), Qt::red); })) << "the first, at first";

    auto& list = child<QListWidget>(b.browser, "eventFiles");
    list.setFocus();
    // The first file is already chosen, so row 0 comes last; each step is then a real change, and
    // the last one shows that going back works too.
    for (int row : {1, 2, 0}) {
        list.setCurrentRow(row);
        EXPECT_TRUE(soon([&] { return near(eventPictureColour(b.browser), colours[row]); }))
            << row << " " << eventPictureColour(b.browser).name().toStdString();
    }
}

// The monitor stores a running event's growth every second; the browser
// reads it anew in live mode.
TEST(EventBrowser, LiveTheChosenEventsDetailsFollowItAsItRuns)
{
    BrowsedIndex index;
    const double now = indexSeconds(QDateTime::currentDateTime());
    const fs::path first = index.snapshotOf("first", Qt::red);
    // The event starts with no length, a score of 40 and one file, like one that has only just
    // begun.
    const std::int64_t id = index.addWith(now, 0, 40, Qt::red, {{first.string(), "snapshot"}});
    bool playerCleared = false;
    OpenBrowser b(index.database(), [&playerCleared](QWidget* parent) {
        return EmbeddedPlayer{new QLabel(parent), [](const QString&) {}, [&playerCleared] { playerCleared = true; }};
    });
    press(b.browser, "live");
    // The press takes effect a moment later, so the button's own state is waited for before the
    // grid is looked at.
    ASSERT_TRUE(soon([&] { return child<QPushButton>(b.browser, "live").isChecked(); }));
    ASSERT_TRUE(soon([&] { return b.events().rowCount() == 1; })) << b.events().rowCount();
    b.chooseEvent(0);
    ASSERT_TRUE(soon([&] { return b.files().size() == 1u; }));
    press(b.browser, "playHere");
    ASSERT_TRUE(soon([&] { return child(b.browser, "player").isVisible(); }));
    // Choosing the event may already have cleared the player, so the flag starts again here; from
    // now on only the event's growth could set it.
    playerCleared = false;
    // Read afresh at each call, since the text changes while the test waits.
    const auto measures = [&] { return accessible(b.browser, "eventMeasures")->text(QAccessible::Name); };
    ASSERT_TRUE(measures().contains(QStringLiteral("最高分數　40"))) << measures().toStdString();

    // The end moves to seven seconds after the start, which must show as "7.0 秒"; the score rises
    // to 85 and the product to 85 × 40 = 3400.
    index.store().updateEvent(id, now + 7, 85, 3400);
    const fs::path second = index.snapshotOf("second", Qt::green);
    index.store().addFile(id, {second.string(), "snapshot"});
    ASSERT_TRUE(soon([&] { return measures().contains(QStringLiteral("最高分數　85")); })) << measures().toStdString();
    EXPECT_TRUE(measures().contains(QStringLiteral("7.0 秒"))) << measures().toStdString();
    ASSERT_TRUE(soon([&] { return b.files().size() == 2u; })) << "its new file listed";
    EXPECT_EQ(b.files()[1], second.filename().string() + "（圖片）");
    // The list is filled anew when the second file comes in. Losing the chosen row then would
    // change the picture and stop what is playing.
    EXPECT_EQ(child<QListWidget>(b.browser, "eventFiles").currentRow(), 0) << "the file chosen stays chosen";
    EXPECT_TRUE(child(b.browser, "player").isVisible()) << "and goes on playing";
    EXPECT_FALSE(playerCleared);
}

// A screen smaller than the size the browser opens with.
TEST(EventBrowser, OpenedFromTheTrayItFitsOnTheScreen)
{
    ThreeDays fx;
    FormFixture monitor;
    MonitorWindow window{*monitor.form};
    EventBrowser browser(fx.index.database());
    window.offerEventBrowser([&browser] { browser.showCurrent(); });
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The browser opens 1180 wide if there is room, so on a wider screen this test would pass
    // without showing that the window is fitted.
    ASSERT_LT(room.width(), 1180) << "the test wants a small screen";
    QAction* entry = trayEntry();
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(browser.isVisible());
    // The frame is checked, not only the contents, so the title bar and borders have to be within
    // the free area as well.
    EXPECT_TRUE(room.contains(browser.frameGeometry()))
        << browser.frameGeometry().width() << "x" << browser.frameGeometry().height() << " on " << room.width() << "x"
        << room.height();
}

}  // namespace
}  // namespace varnok::test

#include "test_event_browser.moc"
