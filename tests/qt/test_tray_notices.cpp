// What the notification area says while the window is hidden there.
#include "app/TrayNotices.h"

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
            EXPECT_EQ(notice->toStdString(), kStamp);
        }
    }
}

TEST(TrayNotices, TheToolTipShowsTheStateAndTheLastEvent)
{
    TrayNotices notices;
    EXPECT_EQ(notices.toolTip("待命").toStdString(), "Varnok 待命");
    notices.noticeFor({"clip-end", kStamp, "/srv/x.avi"}, 0, false);
    EXPECT_EQ(notices.toolTip("錄影中").toStdString(), "Varnok 錄影中\n最近事件 clip-end " + kStamp);
}

}  // namespace
}  // namespace varnok::test
