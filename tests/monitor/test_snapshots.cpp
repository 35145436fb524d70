// Snapshot series in virtual time, written as real JPEG files.
#include "record/EventFile.h"
#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Directory iteration comes in no set order, so the names are sorted: two listings can be
// compared, and a name's place in the list stays the same from run to run. The folder has to
// exist, because the iterator throws otherwise.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A monitoring run with snapshot mode on, saving into a folder of its own;
// the reference is taken at level 100 and the scene is quiet until told.
struct SnapshotRun : Monitoring {
    TempFolder folder;
    SnapshotRun()
    {
        // The order counts. The folder answer has to be waiting before the button asks for it, and
        // the button is pressed before monitoring starts because monitoring disables it. Snapshot
        // mode comes last, since its box is enabled only while monitoring is ticked.
        dialogs.folderAnswer = folder.path().string();
        form->runEvent([&] { form->BitBtn1.click(); });
        tickMonitoring(true);
        form->runEvent([&] { form->CheckBox3.setChecked(true); });
        whenLogged(kSampled, 7000);
        // 700 ms hold two measurement periods of 333 ms, so at least one measurement at the
        // reference level has been made before a test changes the scene.
        clock.advance(700);  // quiet measurements arm the response
    }
};

TEST(Snapshots, OneFileAPeriodWhileTheChangeLasts)
{
    SnapshotRun run;
    run.level = 40;
    const std::int64_t changed = run.clock.nowMs();
    // A snapshot's log line ends with its time stamp and a space, so the closing bracket and the
    // blank mark one picture. whenLogged moves the clock on until the text turns up and returns
    // the virtual time.
    const std::int64_t firstShot = run.whenLogged(") ", 2000);
    // The bound is worked in whole numbers: 1000 / 3 is 333, so 2 x 333 + 10 allows 676 ms, two
    // measurement periods and one small step.
    EXPECT_LE(firstShot - changed, 2 * (1000 / 3) + 10)
        << "the first snapshot comes with the response to the first measurement that saw the change";
    run.clock.advance(2500);
    // The first picture is already there when the 2500 ms begin. With a period of 1000 ms two more
    // follow, at +1000 and +2000, and the next would come 500 ms too late to be counted.
    EXPECT_EQ(filesIn(run.folder.path()).size(), 3u);
    // The quiet before the change armed the response; beginning the series uses that up.
    EXPECT_EQ(run.form->state.RecordArmed, 0);
    EXPECT_TRUE(run.form->Memo1.text().ends_with(run.form->Label9.caption() + " \r\n\n"));

    run.level = 100;
    // Two measurement periods fit into 700 ms, so at least one measurement finds the scene back at
    // the reference level.
    run.clock.advance(700);
    EXPECT_FALSE(run.form->Timer6.enabled()) << "the first quiet measurement stops the series";
    const auto taken = filesIn(run.folder.path()).size();
    // Five periods pass with the scene quiet; a series still running would have added files by
    // now.
    run.clock.advance(5000);
    EXPECT_EQ(filesIn(run.folder.path()).size(), taken);
    // Only the date, hour and minute are fixed here. The clock starts at 09:07:03 and the pictures
    // are all taken well within that minute, while the seconds depend on when the measurements
    // fall.
    for (const std::string& name : filesIn(run.folder.path()))
        EXPECT_TRUE(name.starts_with("2008-03-05(09-07-") && name.ends_with(".jpg")) << name;
}

TEST(Snapshots, StopEndsATimedSeriesWithOneLogLine)
{
    SnapshotRun run;
    run.level = 40;
    run.whenLogged(") ", 2000);
    // Without a running series the stop below would have nothing to end and the test would prove
    // nothing.
    ASSERT_TRUE(run.form->Timer6.enabled());
    // The start-up notice is already among the boxes, so the count is compared with this one and
    // not with zero.
    const auto boxes = run.dialogs.boxes.size();
    run.pressStartStop();
    run.clock.advance(5000);
    EXPECT_FALSE(run.form->Timer6.enabled());
    EXPECT_EQ(countOf(run.form->Memo1.text(), "攝影機已關閉，抓圖結束..."), 1u);
    EXPECT_TRUE(run.form->Memo1.text().ends_with("攝影機已關閉，抓圖結束...\r\n\n"));
    EXPECT_EQ(run.dialogs.boxes.size(), boxes) << "no grab fails";
}

TEST(Snapshots, FurtherChangesKeepThePeriod)
{
    SnapshotRun run;
    run.level = 40;
    // Measurements every 333 ms, each a change: three of them before the
    // second snapshot.
    std::int64_t started = -1;
    // Steps of 10 ms find the moment the series starts to within one step. The limit of 200 steps
    // gives up after 2 s of virtual time, and started then stays -1 for the check below.
    for (int step = 0; step < 200 && started < 0; ++step) {
        run.clock.advance(10);
        if (run.form->Timer6.enabled())
            started = run.clock.nowMs();
    }
    ASSERT_GE(started, 0);
    // The first picture was logged when the series started, so this waits for the next such line,
    // the second picture. If every measured change restarted the period, 333 ms would never let
    // 1000 ms run out and the second picture would not come.
    const std::int64_t shot = run.whenLogged(") ", 2000);
    EXPECT_EQ(shot - started, 1000);
}

TEST(Snapshots, AChangeThatFlickersIsPicturedFromItsFirstMeasurementAtMostOnceAPeriod)
{
    SnapshotRun run;
    // Someone at the edge of the picture: the measurements, every 333 ms,
    // flicker between change and quiet, never a whole period of change in a row.
    const std::int64_t begin = run.clock.nowMs();
    std::int64_t firstChange = -1;
    std::vector<std::int64_t> shots;
    while (run.clock.nowMs() - begin < 12000) {
        // The scene changes for 500 ms and is quiet for 500 ms: at 0 to 499 ms the level is 40, at
        // 500 to 999 it is 100, at 1000 it is 40 again. Each half is longer than the 333 ms
        // between measurements, so none goes unseen.
        run.level = (run.clock.nowMs() - begin) / 500 % 2 == 0 ? 40 : 100;
        // Counting the log's stamps before and after each step dates a picture to the step that
        // took it. The first change is read off the same clock after the same step, so the two
        // times can be compared for equality.
        const std::size_t before = countOf(run.form->Memo1.text(), ") ");
        run.clock.advance(10);
        if (firstChange < 0 && run.form->Label29.caption() == "錄影中")
            firstChange = run.clock.nowMs();
        if (countOf(run.form->Memo1.text(), ") ") > before)
            shots.push_back(run.clock.nowMs());
    }
    ASSERT_GE(firstChange, 0);
    ASSERT_FALSE(shots.empty()) << "12 s of change and no picture";
    EXPECT_EQ(shots.front(), firstChange) << "the first picture comes with the first change acted on";
    // Twelve seconds hold twelve spells of change, so six pictures leave room for a period that
    // spans two of them.
    EXPECT_GE(shots.size(), 6u) << "the series goes on while the change flickers";
    for (std::size_t i = 1; i < shots.size(); ++i)
        EXPECT_GE(shots[i] - shots[i - 1], 1000) << "at most one picture a period";
    // One file for each logged picture: none was overwritten by a later one and none was logged
    // without being written.
    EXPECT_EQ(filesIn(run.folder.path()).size(), shots.size());
}

TEST(Snapshots, TwoInOneSecondGiveTwoFiles)
{
    SnapshotRun run;
    run.form->Edit7.setText("400");
    run.level = 40;
    // The first picture comes within about 676 ms, which leaves more than 2300 ms for further ones
    // every 400 ms: five more, so the four asked for below leave a margin.
    run.clock.advance(3000);
    const auto names = filesIn(run.folder.path());
    ASSERT_GE(names.size(), 4u);
    // A snapshot every 400 ms for over two seconds: some second holds two.
    const auto second = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return name.ends_with("-1.jpg");
    });
    ASSERT_NE(second, names.end());
    // The stamp, as in 2008-03-05(09-07-03), is 20 characters long: 10 for the date, 8 for the
    // time and 2 brackets. What follows is the number that tells files of one second apart, and
    // the first of them goes without.
    const std::string stamp = second->substr(0, 20);
    EXPECT_NE(std::find(names.begin(), names.end(), stamp + ".jpg"), names.end());
}

TEST(Snapshots, NoFolderChosenMeansTheDefaultFolder)
{
    TempFolder home;
    EXPECT_EQ(eventFilePath("", home.path().string() + "/", "2008-03-05(09-07-03)", ".jpg"),
              home.path().string() + "/2008-03-05(09-07-03).jpg");
    // A chosen folder wins over the default one and gets its separator added, whereas the default
    // folder is passed with its slash already at the end.
    EXPECT_EQ(eventFilePath("/srv/cam", "/home/x/", "S", ".avi"), "/srv/cam/S.avi");
    // Each stream is a temporary that closes at the end of its statement, so both files are on
    // disk when the name is asked for. With S and S-1 taken, the next free name is S-2.
    std::ofstream(home.path() / "S.jpg") << "taken";
    std::ofstream(home.path() / "S-1.jpg") << "taken";
    EXPECT_EQ(eventFilePath(home.path().string(), "/", "S", ".jpg"), (home.path() / "S-2.jpg").string());
}

TEST(Snapshots, AFolderThatCannotBeWrittenIsShownOnceAndLoggedEachTime)
{
    SnapshotRun run;
    const std::string missing = (run.folder.path() / "gone").string();
    // The path is set directly, past the folder dialog, to a folder that nobody creates. Saving
    // must not create it either, as the last check confirms.
    run.form->state.SavePath = missing;
    run.level = 40;
    run.clock.advance(4000);
    EXPECT_TRUE(run.form->Timer6.enabled()) << "the series goes on and tries again";
    ASSERT_EQ(run.dialogs.boxes.size(), 2u) << "the notice and one box";
    EXPECT_NE(run.dialogs.boxes[1].text.find(missing), std::string::npos);
    // Box 0 is the start-up notice and box 1 the file error. Its full text is logged a single
    // time; the failures after it are found by the shorter text counted below.
    EXPECT_EQ(countOf(run.form->Memo1.text(), run.dialogs.boxes[1].text), 1u) << "the shown one logged, once";
    EXPECT_GE(countOf(run.form->Memo1.text(), "無法寫入檔案 " + missing), 2u);
    EXPECT_FALSE(fs::exists(missing));
}

TEST(Snapshots, AFileErrorWhileAnotherBoxIsOpenIsLoggedNotStacked)
{
    SnapshotRun run;
    const std::string missing = (run.folder.path() / "gone").string();
    run.form->state.SavePath = missing;
    run.level = 40;
    run.dialogs.whileOpen = [&] {
        run.dialogs.whileOpen = nullptr;
        run.clock.advance(3000);  // the snapshots fail while the operator reads the box
    };
    // An exception leaving an event ends up in an error box. While that box is open the callback
    // above lets 3 s pass, long enough for snapshots to fall due and fail.
    run.form->runEvent([] { throw std::runtime_error("another error"); });
    ASSERT_EQ(run.dialogs.boxes.size(), 2u) << "the notice and the first error's box, no second";
    EXPECT_EQ(run.dialogs.boxes[1].text, "another error");
    EXPECT_GE(countOf(run.form->Memo1.text(), "無法寫入檔案 " + missing), 1u);
}

TEST(Snapshots, AnIntervalWithAPlusSignIsTaken)
{
    SnapshotRun run;
    run.form->runEvent([&] {
        run.form->CheckBox3.setChecked(false);
        run.form->Edit7.setText("+500");
        run.form->CheckBox3.setChecked(true);
    });
    run.level = 40;
    // Long enough for a measurement to see the change and start the series, which is when the
    // timer is checked for the 500 read from the signed text.
    run.clock.advance(1000);
    EXPECT_TRUE(run.form->Timer6.enabled());
    EXPECT_EQ(run.form->Timer6.interval(), 500);
}

}  // namespace
}  // namespace varnok::test
