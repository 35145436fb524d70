// The pulse that keeps the screen on, on a virtual X server.
#include "window/X11UserActivity.h"
#include "support/ChildProcess.h"
#include "support/VideoFixture.h"
#include "support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include "support/ScreenSaver.h"  // last: Xlib's macros

namespace varnok::test {
namespace {

TEST(X11UserActivity, APulseTurnsTheScreenSaverOff)
{
    TempFolder folder;
    const VirtualDesktop desktop(folder.path());
    ASSERT_FALSE(desktop.display().empty());
    ScreenSaver saver(desktop.display());
    ASSERT_NE(saver.display(), nullptr);
    saver.comeOnAfter(5);
    ASSERT_TRUE(eventually([&] { return saver.on(); }));

    X11UserActivity(saver.display()).pulse();
    EXPECT_FALSE(saver.on());
}

}  // namespace
}  // namespace varnok::test
