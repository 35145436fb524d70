#include "support/FormFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace varnok::test {
namespace {

TEST(HandlerRunner, ErrorEndsTheHandlerAndShowsAStopBoxWithTheTitle)
{
    FormFixture fx;
    bool reachedAfterThrow = false;
    fx.form->runEvent([&] {
        fx.form->Label29.setCaption("done before");
        throw std::runtime_error("'abc' is not a valid integer value");
        reachedAfterThrow = true;
    });
    EXPECT_FALSE(reachedAfterThrow);
    EXPECT_EQ(fx.form->Label29.caption(), "done before") << "what the handler changed stays changed";
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.dialogs.boxes[0].caption, "Varnok....Tarvix5版");
    EXPECT_EQ(fx.dialogs.boxes[0].text, "'abc' is not a valid integer value");
    EXPECT_EQ(fx.dialogs.boxes[0].icon, BoxIcon::Stop);

    bool nextRan = false;
    fx.form->runEvent([&] { nextRan = true; });
    EXPECT_TRUE(nextRan);
}

TEST(HandlerRunner, ANoticeIsShownWithoutWaitingAndTheNextErrorStillGetsItsBox)
{
    FormFixture fx;
    fx.form->runEvent([] { throw NoticeError("攝影機訊號中斷"); });
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_FALSE(fx.dialogs.boxes[0].waits);
    EXPECT_EQ(fx.dialogs.boxes[0].icon, BoxIcon::Stop);
    fx.form->runEvent([] { throw std::runtime_error("grab failed"); });
    ASSERT_EQ(fx.dialogs.boxes.size(), 2u) << "a notice holds no box open";
    EXPECT_TRUE(fx.dialogs.boxes[1].waits);
    EXPECT_EQ(fx.form->Memo1.text(), "");
}

TEST(HandlerRunner, ErrorsWhileTheBoxIsOpenGoToTheLog)
{
    FormFixture fx;
    TTimer failing{fx.clock, 100, true, [&] { fx.form->runEvent([] { throw std::runtime_error("grab failed"); }); }};
    fx.dialogs.whileOpen = [&] { fx.clock.advance(250); };  // the box stays open for two more elapses
    fx.clock.advance(100);
    failing.setEnabled(false);

    EXPECT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.form->Memo1.text(), "grab failed\r\n\ngrab failed\r\n\n");

    fx.form->runEvent([] { throw std::runtime_error("later"); });
    EXPECT_EQ(fx.dialogs.boxes.size(), 2u) << "once the box is closed the next error gets a box again";
}

TEST(HandlerRunner, TimerErrorsKeepTheTimerRunning)
{
    FormFixture fx;
    int runs = 0;
    TTimer failing{fx.clock, 100, true, [&] {
                       fx.form->runEvent([&] {
                           ++runs;
                           throw std::runtime_error("no frame");
                       });
                   }};
    fx.clock.advance(300);
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(failing.enabled());
}

TEST(HandlerRunner, NonStandardExceptionsAreShownToo)
{
    FormFixture fx;
    fx.form->runEvent([] { throw 42; });
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_FALSE(fx.dialogs.boxes[0].text.empty());
}

}  // namespace
}  // namespace varnok::test
