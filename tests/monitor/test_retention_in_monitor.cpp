// Retention as the monitor runs it: sweeps at start, after each file and
// hourly, each logged once, and the oldest files making room on a full disk.
#include "support/RecordingFixture.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

const std::string kRemoved = "已刪除舊檔";
constexpr std::uintmax_t kHalfMiB = 512 << 10;
constexpr int kHourMs = 60 * 60 * 1000;

fs::path writeFile(const fs::path& folder, const std::string& name, std::uintmax_t bytes)
{
    std::ofstream(folder / name, std::ios::binary) << std::string(bytes, 'v');
    return folder / name;
}

// A writer's exclusive lock, as the recorders hold on the file they write.
class HeldLock {
public:
    explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) { ::flock(fd_, LOCK_EX); }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

// The virtual clock starts at 2008-03-05(09-07-03).
TEST(RetentionInMonitor, AtStartThenHourlyTheOldFilesGoWithOneLineASweep)
{
    TempFolder folder;
    // Snapshots: the start's repair holds each recording it looks at, and a
    // sweep at that moment passes it by as one being written.
    const std::vector<fs::path> old{writeFile(folder.path(), "2007-12-31(23-59-59).jpg", kHalfMiB),
                                    writeFile(folder.path(), "2008-01-01(08-00-00).jpg", kHalfMiB),
                                    writeFile(folder.path(), "2008-01-01(08-00-00)-1.jpg", kHalfMiB)};
    const std::vector<fs::path> recent{writeFile(folder.path(), "2008-02-05(09-07-03).jpg", 1000),
                                       writeFile(folder.path(), "2008-03-05(09-00-00).avi", 1000)};
    FormFixture fx;
    fx.form->state.SavePath = folder.path().string();
    fx.form->keepRecordings({30, 0});
    fx.startUp();
    ASSERT_TRUE(fx.waitFor([&] { return countOf(fx.form->Memo1.text(), kRemoved) == 1; }, 60s));
    EXPECT_EQ(countOf(fx.form->Memo1.text(), "已刪除舊檔 3 個，釋放 1.5 MB"), 1u) << fx.form->Memo1.text();
    for (const fs::path& path : old)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : recent)
        EXPECT_TRUE(fs::exists(path)) << "no older than 30 days: " << path;

    const fs::path later = writeFile(folder.path(), "2008-02-04(09-07-03).jpg", kHalfMiB);
    fx.clock.advance(kHourMs - 60 * 1000);
    EXPECT_TRUE(fs::exists(later)) << "no sweep before the hour";
    fx.clock.advance(60 * 1000);
    ASSERT_TRUE(fx.waitFor([&] { return countOf(fx.form->Memo1.text(), kRemoved) == 2; }, 60s));
    EXPECT_EQ(countOf(fx.form->Memo1.text(), "已刪除舊檔 1 個，釋放 512 KB"), 1u) << fx.form->Memo1.text();
    EXPECT_FALSE(fs::exists(later));
    EXPECT_TRUE(fs::exists(recent[0])) << "30 days old, and a day older by the clock: kept, by the name's time";
}

TEST(RetentionInMonitor, EachFileClosedSweeps)
{
    for (const Mode mode : {Mode::Snapshots, Mode::Clip, Mode::Compressed}) {
        TempFolder folder;
        RecordingInto run(folder.path(), mode, 0);
        const fs::path old = writeFile(folder.path(), "2008-01-01(08-00-00).avi", kHalfMiB);
        run.form->keepRecordings({30, 0});  // after the start's sweep: only the next file sweeps
        run.form->Edit3.setText("1");
        run.respondToArmedChange();
        ASSERT_TRUE(run.waitFor([&] { return countOf(run.form->Memo1.text(), kRemoved) == 1; }, 60s))
            << static_cast<int>(mode);
        EXPECT_FALSE(fs::exists(old));
        EXPECT_EQ(countOf(run.form->Memo1.text(), "已刪除舊檔 1 個，釋放 512 KB"), 1u);
        EXPECT_FALSE(filesIn(folder.path()).empty()) << "the new file stays";
        run.untickModes();
        run.untilClipClosed();
    }
}

// A sweep begun as the program ends could delete files after the log's last
// line; the next start sweeps them instead, and says so.
TEST(RetentionInMonitor, NoSweepBeginsOnceTheProgramIsEnding)
{
    TempFolder folder;
    const fs::path old = writeFile(folder.path(), "2008-01-01(08-00-00).jpg", kHalfMiB);
    {
        FormFixture fx;
        fx.form->state.SavePath = folder.path().string();
        fx.form->keepRecordings({30, 0});
        fx.dialogs.whileOpen = [&] { fx.form->endRecordingsForQuit(); };  // ended with the start-up notice open
        fx.startUp();
        EXPECT_FALSE(fx.waitFor([&] { return !fs::exists(old); }, 3s)) << "swept at the start of an ending program";
        EXPECT_EQ(countOf(fx.form->Memo1.text(), kRemoved), 0u);
    }
    RecordingInto run(folder.path(), Mode::Clip, 0);
    run.form->keepRecordings({30, 0});  // after the start's sweep: only the clip would sweep
    run.respondToArmedChange();
    run.form->endRecordingsForQuit();  // the clip is cut short and closed
    EXPECT_FALSE(run.waitFor([&] { return !fs::exists(old); }, 3s)) << "swept after the clip cut short at the end";
    EXPECT_EQ(countOf(run.form->Memo1.text(), kRemoved), 0u);
}

TEST(RetentionInMonitor, AFullDiskGivesTheOldestFilesToTheRecording)
{
    struct Case {
        Mode mode;
        const char* line;  // the log line, where the room needed is known
    };
    for (const Case c : {Case{Mode::Snapshots, "已刪除舊檔 3 個，釋放 600 KB"}, Case{Mode::Clip, nullptr}}) {
        SmallDisk disk(4 << 20);
        SKIP_WITHOUT_SMALL_DISK(disk);
        RecordingInto run(disk.path(), c.mode, 1 << 20);
        std::vector<fs::path> old;  // oldest first
        for (int day = 10; day < 22; ++day)
            old.push_back(writeFile(disk.path(), "2008-02-" + std::to_string(day) + "(12-00-00).jpg", 200 << 10));
        const HeldLock lock(old[0]);
        disk.fillLeaving(kHalfMiB);
        run.form->keepRecordings({0, 100});  // on, and neither limit near

        run.respondToArmedChange();
        const auto recorded = [&] {
            const auto files = filesIn(disk.path());
            return std::any_of(files.begin(), files.end(), [](const fs::path& path) {
                return path.filename().string().starts_with("2008-03-05");
            });
        };
        ASSERT_TRUE(run.waitFor(recorded, 60s)) << run.form->Memo1.text();
        ASSERT_TRUE(run.untilClipClosed());

        const std::string log = run.form->Memo1.text();
        EXPECT_EQ(countOf(log, "磁碟空間不足..."), 0u) << log;
        EXPECT_GE(countOf(log, kRemoved), 1u);
        if (c.line) {
            EXPECT_EQ(countOf(log, c.line), 1u) << log;
        }
        EXPECT_TRUE(fs::exists(old[0])) << "being written";
        EXPECT_TRUE(fs::exists(disk.path() / "filler")) << "not the monitor's";
        EXPECT_FALSE(fs::exists(old[1]));
        EXPECT_TRUE(fs::exists(old.back()));
        for (std::size_t n = 2; n < old.size(); ++n)
            EXPECT_TRUE(fs::exists(old[n]) || !fs::exists(old[n - 1])) << "oldest first: " << old[n];
        if (c.mode == Mode::Clip) {
            const auto files = filesIn(disk.path());
            const auto clip = std::find_if(files.begin(), files.end(),
                                           [](const fs::path& path) { return path.extension() == ".avi"; });
            ASSERT_NE(clip, files.end());
            EXPECT_EQ(probeVideo(clip->string(), "nb_frames"), "nb_frames=101\n") << "whole, not cut short";
        }
    }
}

// A reserve that deleting every old file could not leave free: they all stay,
// and the recording is refused as it would be without retention.
TEST(RetentionInMonitor, AReserveOutOfReachDeletesNothing)
{
    SmallDisk disk(4 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    RecordingInto run(disk.path(), Mode::Snapshots, 8 << 20);
    std::vector<fs::path> old;
    for (int day = 10; day < 15; ++day)
        old.push_back(writeFile(disk.path(), "2008-02-" + std::to_string(day) + "(12-00-00).jpg", 200 << 10));
    run.form->keepRecordings({0, 100});  // on, and neither limit near

    run.respondToArmedChange();
    ASSERT_TRUE(run.waitFor([&] { return countOf(run.form->Memo1.text(), "磁碟空間不足...") == 1; }, 60s));
    EXPECT_EQ(countOf(run.form->Memo1.text(), kRemoved), 0u) << run.form->Memo1.text();
    for (const fs::path& path : old)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(filesIn(disk.path()).size(), old.size()) << "nothing recorded";
}

}  // namespace
}  // namespace varnok::test
