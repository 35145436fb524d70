// What the notification area says while the window is hidden there.
#include "window/TrayNotices.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

const std::string kStamp = "2008-03-05(09-07-03)";

TEST(TrayNotices, ARecordingStartIsToldOnceEachThirtySecondsWhileHidden)
{
    struct Step {
        const char* event;
        std::int64_t atMs;
        bool hidden;
        bool told;
    };
    TrayNotices notices;
    for (const Step& s : {
             Step{"change", 0, true, false},              // no recording starts
             Step{"snapshot", 100, false, false},         // the window is in view
             Step{"snapshot", 200, true, true},
             Step{"clip-start", 20000, true, false},      // within 30 s of the last notice
             Step{"recording-start", 30199, true, false},
             Step{"recording-start", 30200, true, true},
             Step{"camera-lost", 70000, true, false},
             Step{"clip-start", 70000, true, true},
         }) {
        const auto notice = notices.noticeFor({s.event, kStamp}, s.atMs, s.hidden);
        EXPECT_EQ(notice.has_value(), s.told) << s.event << " at " << s.atMs;
        if (notice) {
            EXPECT_TRUE(notice->toStdString().ends_with(" " + kStamp)) << notice->toStdString();
        }
    }
}

TEST(TrayNotices, TheToolTipShowsTheStateAndTheLastEventInChinese)
{
    TrayNotices notices;
    EXPECT_EQ(notices.toolTip("待命").toStdString(), "Varnok 待命");
    struct Case {
        const char* event;
        const char* word;
    };
    for (const Case& c : {Case{"change", "變化"}, Case{"snapshot", "抓圖"}, Case{"clip-start", "錄影開始"},
                          Case{"clip-end", "錄影結束"}, Case{"recording-start", "壓縮錄影開始"},
                          Case{"recording-end", "壓縮錄影結束"}, Case{"camera-lost", "攝影機訊號中斷"},
                          Case{"camera-back", "攝影機恢復"}}) {
        notices.noticeFor({c.event, kStamp, "/srv/x.avi"}, 0, false);
        EXPECT_EQ(notices.toolTip("錄影中").toStdString(), std::string("Varnok 錄影中\n最近事件 ") + c.word + " " + kStamp)
            << c.event;
    }
}

TEST(TrayNotices, TheNoticeNamesTheEventInChinese)
{
    TrayNotices notices;
    const auto notice = notices.noticeFor({"recording-start", kStamp, "/srv/x.avi"}, 0, true);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->toStdString(), "壓縮錄影開始 " + kStamp);
}

}  // namespace
}  // namespace varnok::test
