// Retention in a folder of the monitor's files and others: which go, which
// stay, and that the limits then hold.
#include "controls/TimeFormat.h"
#include "record/EventFileName.h"
#include "events/Retention.h"
#include "record/FreeSpace.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <vector>

namespace varnok::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Fills a small disk with files named by their time stamps, runs sweepFolder or makeRoom on it and
// checks which files are left. Ages count back from the fixed noon kNow, so the results do not
// depend on the day the tests run. The first test mixes the monitor's files with others under
// several limits and compares the reported totals with what vanished; the later ones each take a
// single edge, such as the days limit or the margin. HeldLock plays the recorder that is still
// writing a file.
const LocalTime kNow{2024, 3, 10, 12, 0, 0, 0};
// The share of the size limit that a sweep goes down to: a limit of 1000 KiB is swept to 980 KiB
// or less.
constexpr double kSweptDownTo = 0.98;
// A fifth of a day, so the oldest file, 199 steps back, is 39.8 days old: past a limit of 30 days
// but within one of 45.
constexpr minutes kApart{288};  // 200 files over 40 days

// Splits the time into date and clock without any time zone, which matches how nowTime builds its
// value from kNow.
LocalTime localAt(sys_seconds time)
{
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()), 0};
}

// Uses only the date and the hour, so kNow has to stay on a full hour.
sys_seconds nowTime()
{
    return sys_days{year{kNow.year} / kNow.month / kNow.day} + hours{kNow.hour};
}

// One of the monitor's files, made `age` before now.
struct Made {
    fs::path path;
    minutes age;
    std::uintmax_t bytes;
};

void writeBytes(const fs::path& path, std::uintmax_t bytes)
{
    // The temporary stream closes at the end of the statement, so the full size is on the disk
    // before a sweep counts it.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'v');
}

// 200 files, one every 288 minutes back from now, some with a twin of the
// same stamp ("-1"), snapshots and recordings, of varied sizes; oldest first.
std::vector<Made> makeRecordings(const fs::path& folder)
{
    std::vector<Made> made;
    for (int n = 199; n >= 0; --n) {
        const std::string stamp = eventStamp(localAt(nowTime() - n * kApart));
        // Spreads the sizes between 1000 and 40999 bytes: n = 6 gives 47514 mod 40000 = 7514, so
        // 8514 bytes.
        const std::uintmax_t bytes = 1000 + (static_cast<std::uintmax_t>(n) * 7919) % 40000;
        made.push_back({folder / (stamp + (n % 2 ? ".avi" : ".jpg")), n * kApart, bytes});
        // The twin follows its first file in the list, keeping the list in the order in which
        // files should go.
        if (n % 10 == 3)
            made.push_back({folder / (stamp + "-1.jpg"), n * kApart, bytes / 2});
    }
    for (const Made& file : made)
        writeBytes(file.path, file.bytes);
    return made;
}

// Files the sweep must never touch, however old their names look.
std::vector<fs::path> makeForeign(const fs::path& folder)
{
    // Most are near misses of the monitor's names: a further suffix, a letter for the number,
    // another extension, a month of one digit, or a good name in a subfolder.
    const std::vector<fs::path> foreign{folder / "notes.txt",
                                        folder / "holiday.avi",
                                        folder / "2001-01-01(00-00-00).avi.part",
                                        folder / "2001-01-01(00-00-00)-x.jpg",
                                        folder / "2001-01-01(00-00-00).png",
                                        folder / "2001-1-01(00-00-00).jpg",
                                        folder / "old" / "2001-01-01(00-00-00).avi"};
    fs::create_directory(folder / "old");
    for (const fs::path& path : foreign)
        writeBytes(path, 50000);
    // This folder and the link below have valid names but are not regular files. They are not in
    // the returned list, so the test checks them by type.
    fs::create_directory(folder / "2001-01-01(00-00-01).avi");
    fs::create_symlink(folder / "notes.txt", folder / "2001-01-01(00-00-02).jpg");
    return foreign;
}

// Snapshots of `bytes` each, a day apart from the first of March on; oldest first.
std::vector<fs::path> writeDaily(const fs::path& folder, int count, std::uintmax_t bytes)
{
    std::vector<fs::path> files;
    for (int n = 0; n < count; ++n) {
        // The day has a single digit after the 0, so count may be at most 9.
        files.push_back(folder / ("2024-03-0" + std::to_string(n + 1) + "(08-00-00).jpg"));
        writeBytes(files.back(), bytes);
    }
    return files;
}

// A writer's exclusive lock, as the recorders hold on the file they write.
class HeldLock {
public:
    // A flock belongs to the open file, not to the process, so the sweep meets this lock even
    // though it runs in the same process.
    explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        ::flock(fd_, LOCK_EX);
    }
    ~HeldLock() { ::close(fd_); }
    // A copy would close the same descriptor twice.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

TEST(RetentionSweep, TheOldestGoUntilBothLimitsHoldAndNothingElseIsTouched)
{
    struct Case {
        int days;
        double gib;
        bool someGo;
    };
    // A 0 turns that limit off. The last two cases remove nothing: 45 days is more than the oldest
    // file's age, and 0.5 GiB is more than the disk holds. With 10 days and 0.05 GiB, about 51 MiB
    // on a 32 MiB disk, only the age counts.
    for (const Case c : {Case{30, 0, true}, Case{0, 0.002, true}, Case{30, 0.002, true}, Case{10, 0.05, true},
                         Case{45, 0, false}, Case{0, 0.5, false}}) {
        SCOPED_TRACE(testing::Message() << c.days << " days, " << c.gib << " GiB");
        SmallDisk disk(32 << 20);
        SKIP_WITHOUT_SMALL_DISK(disk);
        const std::vector<Made> made = makeRecordings(disk.path());
        const std::vector<fs::path> foreign = makeForeign(disk.path());
        const Made& written = made.front();  // the oldest, still being written
        const HeldLock lock(written.path);

        const SweepResult result = sweepFolder(disk.path(), {c.days, c.gib}, oldestKeptStamp(kNow, c.days));

        for (const fs::path& path : foreign)
            EXPECT_TRUE(fs::exists(path)) << path;
        EXPECT_TRUE(fs::is_directory(disk.path() / "2001-01-01(00-00-01).avi"));
        EXPECT_TRUE(fs::is_symlink(disk.path() / "2001-01-01(00-00-02).jpg"));
        EXPECT_TRUE(fs::exists(written.path)) << "a file being written stays";

        std::uintmax_t keptBytes = 0, goneBytes = 0;
        int gone = 0;
        const Made* youngestGone = nullptr;
        const Made* oldestKept = nullptr;
        for (const Made& file : made) {
            if (fs::exists(file.path)) {
                keptBytes += file.bytes;
                // The locked file is passed over, as it stays whatever its age. The list runs
                // oldest first, so any file found gone after this is set went out of turn.
                if (!oldestKept && &file != &written)
                    oldestKept = &file;
                continue;
            }
            ++gone;
            goneBytes += file.bytes;
            youngestGone = &file;
            EXPECT_EQ(oldestKept, nullptr) << file.path << " went after a younger one stayed";
        }
        EXPECT_EQ(result.files, gone);
        EXPECT_EQ(result.bytes, goneBytes);
        EXPECT_EQ(gone > 0, c.someGo);
        if (c.days > 0 && oldestKept) {
            EXPECT_LE(oldestKept->age, days{c.days}) << oldestKept->path;
        }
        // Checked only when something went: a total between the margin and the limit starts no
        // sweep.
        if (c.gib > 0 && goneBytes > 0) {
            EXPECT_LE(keptBytes, kSweptDownTo * c.gib * (1 << 30)) << "down to the margin under the limit";
        }
        // The youngest that went had to: too old, or the size over the margin without it.
        if (!youngestGone)
            continue;
        const bool tooOld = c.days > 0 && youngestGone->age > days{c.days};
        // Puts the youngest removed file back in the sum; if that still fitted under the margin,
        // the sweep went one file too far.
        const bool tooMuch = c.gib > 0 && keptBytes + youngestGone->bytes > kSweptDownTo * c.gib * (1 << 30);
        EXPECT_TRUE(tooOld || tooMuch) << youngestGone->path << " went for nothing";
    }
}

TEST(RetentionSweep, AFileJustOnTheDaysLimitStays)
{
    SmallDisk disk(1 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const fs::path onTheLimit = disk.path() / "2024-02-09(12-00-00).jpg";  // 30 days before kNow, a leap February
    const fs::path before = disk.path() / "2024-02-09(11-59-59).avi";
    writeBytes(onTheLimit, 10);
    writeBytes(before, 10);
    EXPECT_EQ(sweepFolder(disk.path(), {30, 0}, oldestKeptStamp(kNow, 30)).files, 1);
    EXPECT_TRUE(fs::exists(onTheLimit));
    EXPECT_FALSE(fs::exists(before));
}

TEST(RetentionSweep, MakingRoomTakesTheOldestAsManyAsNeeded)
{
    SmallDisk disk(1 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::vector<fs::path> files = writeDaily(disk.path(), 8, 100 << 10);
    const HeldLock lock(files[0]);
    // Measured after the files are written, so exactly 250 KiB more must be freed. The locked
    // oldest is skipped, two files give only 200 KiB, and the third reaches it.
    const std::uint64_t wanted = *freeBytes(disk.path()) + (250 << 10);

    const SweepResult removed = makeRoom(disk.path(), wanted);

    EXPECT_GE(*freeBytes(disk.path()), wanted);
    EXPECT_EQ(removed.files, 3) << "100 KiB each, for 250 KiB";
    EXPECT_TRUE(fs::exists(files[0])) << "being written";
    for (int n = 1; n < 8; ++n)
        EXPECT_EQ(fs::exists(files[n]), n > 3) << files[n];
}

TEST(RetentionSweep, ASweepAtTheSizeLimitLeavesAMarginSoTheNextFileSweepsNothing)
{
    SmallDisk disk(4 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const double gib = (1000.0 * 1024) / (1 << 30);  // 1000 KiB
    // Names stay distinct over 11 files: n from 0 to 8 gives the days 01 to 09 at 08-00-00, and 9
    // and 10 give days 01 and 02 at 08-00-01.
    for (int n = 0; n < 11; ++n)
        writeBytes(disk.path() / ("2024-03-0" + std::to_string(n % 9 + 1) + "(08-00-0" + std::to_string(n / 9) +
                                  ").jpg"),
                   100 << 10);
    const std::string noDays = oldestKeptStamp(kNow, 0);
    // Removing one file leaves 1000 KiB, still above 980, so a second goes and 900 KiB remain.
    EXPECT_EQ(sweepFolder(disk.path(), {0, gib}, noDays).files, 2) << "1100 KiB down to 980 KiB at most";

    writeBytes(disk.path() / "2024-03-10(11-00-00).jpg", 10 << 10);  // the next snapshot: 910 KiB
    EXPECT_EQ(sweepFolder(disk.path(), {0, gib}, noDays).files, 0);
    writeBytes(disk.path() / "2024-03-10(11-00-01).jpg", 100 << 10);  // 1010 KiB: over again
    EXPECT_EQ(sweepFolder(disk.path(), {0, gib}, noDays).files, 1);
}

TEST(RetentionSweep, MakingRoomThatCannotReachTheReserveDeletesNothing)
{
    SmallDisk disk(1 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::vector<fs::path> files = writeDaily(disk.path(), 8, 100 << 10);
    // With the youngest locked, seven files of 100 KiB may go, so 700 KiB is the most that can be
    // freed; asking for 750 must delete nothing.
    const HeldLock lock(files[7]);
    struct Case {
        const char* what;
        std::uint64_t wanted;
    };
    for (const Case& c : {Case{"more than the disk holds", 2u << 20},
                          Case{"more than all but the one being written free", *freeBytes(disk.path()) + (750 << 10)}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(makeRoom(disk.path(), c.wanted).files, 0);
        for (const fs::path& path : files)
            EXPECT_TRUE(fs::exists(path)) << path;
    }
    // Nothing has been deleted so far, so all seven are still there; six would free 600 KiB, short
    // of the 650.
    EXPECT_EQ(makeRoom(disk.path(), *freeBytes(disk.path()) + (650 << 10)).files, 7) << "all that may go reach it";
}

TEST(RetentionSweep, OnlyTheMonitorsNamesHaveAPlace)
{
    struct Case {
        const char* name;
        std::optional<EventFileKey> key;
    };
    for (const Case& c : {
             Case{"2008-03-05(09-07-03).jpg", EventFileKey{"2008-03-05(09-07-03)", 0}},
             Case{"2008-03-05(09-07-03)-12.avi", EventFileKey{"2008-03-05(09-07-03)", 12}},
             Case{"2008-03-05(09-07-03).AVI", std::nullopt},
             Case{"2008-03-05(09-07-03)-.jpg", std::nullopt},
             Case{"2008-03-05(09-07-03).jpeg", std::nullopt},
             Case{"x2008-03-05(09-07-03).jpg", std::nullopt},
             Case{"2008-03-05 09-07-03.jpg", std::nullopt},
         })
        EXPECT_EQ(eventFileKey(c.name), c.key) << c.name;
    // The suffix compares as a number; as text, "-10" would come before "-2".
    EXPECT_LT(*eventFileKey("2008-03-05(09-07-03)-2.jpg"), *eventFileKey("2008-03-05(09-07-03)-10.jpg"));
    // No suffix counts as 0 and so comes first, and the extension plays no part in the order.
    EXPECT_LT(*eventFileKey("2008-03-05(09-07-03).jpg"), *eventFileKey("2008-03-05(09-07-03)-1.avi"));
    EXPECT_LT(*eventFileKey("2008-03-05(23-59-59)-9.avi"), *eventFileKey("2008-03-06(00-00-00).jpg"));
}

}  // namespace
}  // namespace varnok::test
