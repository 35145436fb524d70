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
    const Case cases[] = {
        {{2008, 3, 5, 9, 7, 3, 0}, "2008年03月05日09點07分03秒"},
        {{2008, 3, 6, 0, 0, 0, 0}, "2008年03月06日00點00分00秒"},
        {{1999, 12, 31, 23, 59, 59, 999}, "1999年12月31日23點59分59秒"},
        {{2026, 10, 1, 13, 0, 9, 0}, "2026年10月01日13點00分09秒"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusBarTime(c.time), c.expected);
}

}  // namespace
}  // namespace varnok::test
