// The activity log kept on disk, day by day.
#include "monitor/ActivityLogFile.h"
#include "support/Command.h"
#include "support/FormFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::test {
namespace {

TEST(ActivityLogFile, TheWindowsLinesAreInTheDaysFileWithTheirTime)
{
    TempFolder folder;
    VirtualTimerHost clock({2026, 12, 16, 23, 59, 58, 0});
    // The test never creates this subfolder, so the log has to make it before it can write.
    ActivityLogFile file(folder.path() / "varnok", clock);
    {
        BasicFormFixture<ScriptedCatalog> fx(0, {}, &file);
        fx.form->log("監控模式...");
        // A line break inside a message starts a new line in the file with a time of its own, so
        // each line there can be read alone.
        fx.form->log("此為對應\n第二行");
    }  // the window is gone; the file stays
    EXPECT_EQ(fileText(folder.path() / "varnok/activity-2026-12-16.log"),
              "2026-12-16 23:59:58 監控模式...\n2026-12-16 23:59:58 此為對應\n2026-12-16 23:59:58 第二行\n");
}

TEST(ActivityLogFile, ANewDayStartsANewFile)
{
    TempFolder folder;
    VirtualTimerHost clock({2026, 12, 31, 23, 59, 59, 0});
    ActivityLogFile file(folder.path(), clock);
    EXPECT_TRUE(file.append("old year"));
    // Moves the clock from 23:59:59 to 00:00:01. The same object then writes to another file, so
    // the name must come from the time of the append, not of construction.
    clock.busy(2000);
    EXPECT_TRUE(file.append("new year"));
    EXPECT_EQ(fileText(folder.path() / "activity-2026-12-31.log"), "2026-12-31 23:59:59 old year\n");
    EXPECT_EQ(fileText(folder.path() / "activity-2027-01-01.log"), "2027-01-01 00:00:01 new year\n");
}

TEST(ActivityLogFile, FilesOfMoreThanThirtyDaysAgoAreRemovedAndNothingElse)
{
    TempFolder folder;
    VirtualTimerHost clock({2026, 3, 5, 9, 0, 0, 0});
    // 30 days before 5 March 2026 is 3 February.
    for (const char* name : {"activity-2026-02-02.log", "activity-2026-02-03.log", "activity-2025-12-31.log",
                             "activity-2026-03-05.log", "notes.txt", "activity-2026-13-40.log", "activity-old.log"})
        std::ofstream(folder.path() / name) << "x";
    // The files were all written a moment ago, so their age can only be told from the date in the
    // name.
    ActivityLogFile(folder.path(), clock).removeOlderThan(30);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        left.insert(entry.path().filename().string());
    // The file of exactly 30 days ago stays and the one a day older goes. A name whose date does
    // not exist, such as month 13, is left alone like any foreign file. The set makes the folder's
    // listing order irrelevant.
    EXPECT_EQ(left, (std::set<std::string>{"activity-2026-02-03.log", "activity-2026-03-05.log", "notes.txt",
                                           "activity-2026-13-40.log", "activity-old.log"}));
}

TEST(ActivityLogFile, AFolderThatCannotBeWrittenIsSaidOnceInTheWindow)
{
    TempFolder folder;
    const fs::path blocked = folder.path() / "state";
    // A plain file in the path makes creating the folder fail for any user, whereas permissions
    // would not stop root.
    std::ofstream(blocked) << "a file where the folder should be";
    VirtualTimerHost clock;
    ActivityLogFile file(blocked / "varnok", clock);
    FormFixture fx(0, {}, &file);
    fx.form->log("one");
    fx.form->log("two");
    // The notice stands between the two messages: the first failed write reports it, the second
    // stays silent, and both messages still reach the window.
    EXPECT_EQ(fx.form->Memo1.text(), "one\r\n\n無法寫入紀錄檔 " + (blocked / "varnok").string() + "\r\n\ntwo\r\n\n");
}

}  // namespace
}  // namespace varnok::test
