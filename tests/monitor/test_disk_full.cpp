// Recordings on a disk that fills up or goes away: what is left must play,
// nothing may be left open, and the monitor goes on.
#include "monitor/ActivityLogFile.h"
#include "record/AviRepair.h"
#include "support/Command.h"
#include "support/RecordingFixture.h"
#include "support/SmallDisk.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

const std::string kDiskFull = "磁碟空間不足...";

// The file plays to its end, and its header counts what it holds: every
// tick up to its last picture, those a loaded machine left empty included,
// and a picture for each packet.
void expectPlayable(const fs::path& file)
{
    EXPECT_GT(fs::file_size(file), 0u) << file;
    EXPECT_EQ(decodeErrors(file.string()), "") << file;
    std::istringstream lines(commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=dts -of csv=p=0 '" +
                                           file.string() + "'"));
    const std::vector<long> ticks{std::istream_iterator<long>(lines), {}};
    ASSERT_FALSE(ticks.empty()) << file;
    EXPECT_EQ(probeVideo(file.string(), "nb_frames,nb_read_frames"),
              "nb_frames=" + std::to_string(ticks.back() + 1) + "\nnb_read_frames=" + std::to_string(ticks.size()) + "\n")
        << file;
}

TEST(DiskReserve, NoRecordingStartsBelowItAndMonitoringGoesOn)
{
    for (const Mode mode : {Mode::Snapshots, Mode::Clip, Mode::Compressed}) {
        TempFolder folder;
        RecordingInto run(folder.path(), mode, 1ull << 60);
        run.respondToArmedChange();
        run.clock.advance(3000);
        EXPECT_TRUE(filesIn(folder.path()).empty());
        EXPECT_EQ(countOf(run.form->Memo1.text(), kDiskFull), 1u) << "said once, not at every change";
        EXPECT_FALSE(run.form->Timer6.enabled() || run.form->Timer5.enabled());
        EXPECT_TRUE(run.form->Timer2.enabled()) << "measuring goes on";
        EXPECT_EQ(run.dialogs.boxes.size(), 1u) << "a log line, not a box";

        run.untickModes();
        run.tickMode(mode);
        run.respondToArmedChange();
        run.clock.advance(3000);
        EXPECT_EQ(countOf(run.form->Memo1.text(), kDiskFull), 1u) << "at most a line a minute";
        run.clock.advance(60000);
        EXPECT_EQ(countOf(run.form->Memo1.text(), kDiskFull + " (一分鐘內另有 "), 1u)
            << "the refusals of the minute counted\n" << run.form->Memo1.text();
        run.clock.advance(5 * 60000);
        EXPECT_LE(countOf(run.form->Memo1.text(), kDiskFull), 7u) << "a line a minute, however many refusals";
    }
}

TEST(DiskReserve, ARunningClipEndsWholeBeforeIt)
{
    SmallDisk disk(640 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    RecordingInto run(disk.path(), Mode::Clip, 320 * 1024);
    run.respondToArmedChange();
    ASSERT_TRUE(run.untilClipClosed());
    EXPECT_EQ(countOf(run.form->Memo1.text(), kDiskFull), 1u);
    const auto files = filesIn(disk.path());
    ASSERT_EQ(files.size(), 1u);
    expectPlayable(files[0]);
    EXPECT_LT(probeVideo(files[0].string(), "nb_frames"), "nb_frames=40\n") << "short of 101 frames";
    EXPECT_GE(*freeBytes(disk.path()), 320u * 1024 - 64 * 1024) << "the reserve stays free, but for the indexes";
}

TEST(DiskReserve, ARunningRecordingEndsWholeWhenItIsReached)
{
    SmallDisk disk(3 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    RecordingInto run(disk.path(), Mode::Compressed, 2 << 20, {320, 240});
    run.respondToArmedChange();
    ASSERT_TRUE(run.form->Timer5.enabled());
    ASSERT_TRUE(run.loggedWithin(kDiskFull, 5s)) << "long before the 12 s of the recording";
    EXPECT_FALSE(run.form->Timer5.enabled()) << "the recording ended";
    EXPECT_EQ(run.dialogs.boxes.size(), 1u);
    const auto files = filesIn(disk.path());
    ASSERT_EQ(files.size(), 1u);
    expectPlayable(files[0]);
}

// With no reserve a recording fills the disk itself: the room held for its
// index ends it there at once, finished, as the reserve would.
TEST(DiskFull, ARecordingThatFillsTheDiskEndsAtOnceFinished)
{
    SmallDisk disk(1 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    RecordingInto run(disk.path(), Mode::Compressed, 0, {320, 240});
    run.respondToArmedChange();
    ASSERT_TRUE(run.loggedWithin(kDiskFull, 5s)) << "logged when it happens";
    EXPECT_FALSE(run.form->Timer5.enabled());
    EXPECT_EQ(run.dialogs.boxes.size(), 1u) << "a log line, not a box: nothing was lost";
    const auto files = filesIn(disk.path());
    ASSERT_EQ(files.size(), 1u);
    expectPlayable(files[0]);
    EXPECT_EQ(repairAvi(files[0].string()).outcome, AviRepair::Outcome::Complete) << "nothing left for a repair";
}

TEST(DiskFull, AttemptsOnAFullDiskLeaveNoFilesAndNoDescriptors)
{
    SmallDisk disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    disk.fillLeaving(0);
    for (const Mode mode : {Mode::Snapshots, Mode::Clip, Mode::Compressed}) {
        RecordingInto run(disk.path(), mode, 0);
        const std::size_t descriptors = openDescriptors();
        for (int attempt = 0; attempt < 30; ++attempt) {
            run.respondToArmedChange();
            run.clock.advance(1100);
        }
        EXPECT_GE(run.dialogs.boxes.size(), 2u) << "the attempts failed, and said so";
        EXPECT_EQ(openDescriptors(), descriptors) << static_cast<int>(mode);
        EXPECT_EQ(filesIn(disk.path()), std::vector<fs::path>{disk.path() / "filler"}) << static_cast<int>(mode);
    }
}

// Nobody closes the night's first box: the log file, read in the morning,
// holds that failure as well as those that came while the box stayed open.
TEST(DiskFull, TheFirstOfSeveralFailuresIsInTheLogFile)
{
    SmallDisk disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    disk.fillLeaving(0);
    TempFolder logFolder;
    const VirtualTimerHost logClock({2026, 12, 16, 23, 0, 0, 0});
    ActivityLogFile logFile(logFolder.path(), logClock);
    RecordingInto run(disk.path(), Mode::Clip, 0, {64, 48}, &logFile);
    run.form->Timer2.setEnabled(false);  // no measurement of the noise starts a clip: the test's changes alone
    const auto attempt = [&] {
        run.respondToArmedChange();
        run.clock.advance(1100);  // the next clip has a name of its own
    };
    bool boxShown = false;
    std::string logged;  // the log file in the morning, the first box still open
    run.dialogs.whileOpen = [&] {
        if (std::exchange(boxShown, true))
            return;
        attempt();
        attempt();
        logged = fileText(logFolder.path() / "activity-2026-12-16.log");
    };
    attempt();

    ASSERT_EQ(run.dialogs.boxes.size(), 2u) << "the notice and the first failure's box, no more";
    const std::string first = run.dialogs.boxes[1].text;
    ASSERT_TRUE(first.starts_with("無法寫入檔案 " + disk.path().string())) << first;
    EXPECT_EQ(countOf(logged, " " + first + "\n"), 1u) << logged;
    EXPECT_EQ(countOf(logged, "無法寫入檔案 "), 3u) << "each failure once\n" << logged;
}

TEST(SaveFolder, VanishingDuringARecordingEndsItAtOnce)
{
    for (const Mode mode : {Mode::Clip, Mode::Compressed}) {
        TempFolder parent;
        const fs::path folder = parent.path() / "camera";
        fs::create_directory(folder);
        RecordingInto run(folder, mode, 0);
        run.form->Edit3.setText("60");
        run.respondToArmedChange();
        ASSERT_TRUE(run.form->recordingClip() || run.form->Timer5.enabled());
        fs::remove_all(folder);
        ASSERT_TRUE(run.loggedWithin("錄影檔或存檔資料夾不見了", 3s)) << run.form->Memo1.text();
        EXPECT_TRUE(run.waitFor([&] { return !run.form->recordingClip(); }, 30s));
        EXPECT_FALSE(run.form->Timer5.enabled());
        EXPECT_EQ(countOf(run.form->Memo1.text(), "錄影檔或存檔資料夾不見了"), 1u) << "said once";
        EXPECT_EQ(run.dialogs.boxes.size(), 2u) << "the notice and the failure's box";
    }
}

}  // namespace
}  // namespace varnok::test
