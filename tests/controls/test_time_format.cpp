/*
 * Checks two pure conversions to text by table: a local date and time with its parts padded to
 * fixed width, and a playing time in seconds with an hour part only from 3600 on.
 */
#include "controls/TimeFormat.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(StatusBarTime, FormatsTheLocalTime)
{
    struct Case {
        LocalTime time;
        const char* expected;
    };
    // Milliseconds are dropped, not rounded: 999 of them leave the second at 59 and the year at
    // 1999.
    const Case cases[] = {
        {{2008, 3, 5, 9, 7, 3, 0}, "2008年03月05日09點07分03秒"},
        {{2008, 3, 6, 0, 0, 0, 0}, "2008年03月06日00點00分00秒"},
        {{1999, 12, 31, 23, 59, 59, 999}, "1999年12月31日23點59分59秒"},
        {{2026, 10, 1, 13, 0, 9, 0}, "2026年10月01日13點00分09秒"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusBarTime(c.time), c.expected);
}

TEST(PlayingTime, ShowsWholeSecondsAndHoursOnlyPastOne)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    // Seconds are cut down, yet a sum a hair below a whole one counts as whole: 2.999999999 shows
    // 00:03 while 0.999 stays 00:00. A slightly negative time shows as zero.
    const Case cases[] = {
        {0, "00:00"},
        {0.999, "00:00"},
        {29 * 0.1 + 0.1 - 1e-9, "00:03"},  // thirty frames at 10 a second, as their times add up
        {59.5, "00:59"},
        {754, "12:34"},
        {3599.9, "59:59"},
        {3600, "1:00:00"},
        {3723, "1:02:03"},
        {36061, "10:01:01"},
        {-0.04, "00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playingTime(c.seconds), c.expected) << c.seconds;
}

}  // namespace
}  // namespace varnok::test
