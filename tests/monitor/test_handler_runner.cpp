/*
 * Checks what becomes of an exception that leaves a handler: a line in the log, and a box unless
 * one is already waiting for the operator. The first tests drive a HandlerRunner directly over
 * recorded boxes and a recorded log, most of them from a table of cases. The later ones go through
 * the form's runEvent(), with its memo as the log and timers on the virtual clock. Boxes close by
 * themselves here, so whatever should happen while one is open is put into the dialogs' whileOpen
 * hook beforehand.
 */
#include "support/FormFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace varnok::test {
namespace {

// A box as the operator saw it: its text, and whether it waited for them.
using Shown = std::pair<std::string, bool>;

std::function<void()> errorSaying(const char* text)
{
    // Only the pointer is captured, so the text must outlive the handler; the callers pass string
    // literals.
    return [text] { throw std::runtime_error(text); };
}

std::function<void()> noticeSaying(const char* text)
{
    return [text] { throw NoticeError(text); };
}

// A runner over recorded boxes and a recorded log.
struct RunnerFixture {
    FakeDialogs dialogs;
    std::vector<std::string> logged;
    // Declared last because it uses the two members above: they are built before it and destroyed
    // after it.
    HandlerRunner runner{dialogs, "標題", [this](std::string_view line) { logged.emplace_back(line); }};

    std::vector<Shown> shown() const
    {
        std::vector<Shown> boxes;
        for (const FakeDialogs::Box& box : dialogs.boxes) {
            // Caption and icon are the same for each box, so they are checked here and the cases
            // compare only text and waiting.
            EXPECT_EQ(box.caption, "標題");
            EXPECT_EQ(box.icon, BoxIcon::Stop);
            boxes.emplace_back(box.text, box.waits);
        }
        return boxes;
    }
};

TEST(HandlerRunner, EveryErrorReachesTheLogAndOneBoxAtATime)
{
    using Run = void (HandlerRunner::*)(const std::function<void()>&);
    const struct {
        const char* situation;
        Run run;
        std::function<void()> handler;
        // May be empty; the hook below tests for that, since calling an empty std::function
        // throws.
        std::function<void()> whileBoxOpen;  // run through the runner while the first box is open
        std::vector<std::string> logged;
        std::vector<Shown> shown;
    } cases[] = {
        {"an error", &HandlerRunner::run, errorSaying("磁碟空間不足"), {}, {"磁碟空間不足"}, {{"磁碟空間不足", true}}},
        {"a notice", &HandlerRunner::run, noticeSaying("訊號中斷"), {}, {"訊號中斷"}, {{"訊號中斷", false}}},
        {"not a standard exception", &HandlerRunner::run, [] { throw 42; }, {}, {"Unknown error"},
         {{"Unknown error", true}}},
        {"a quiet abort", &HandlerRunner::run, [] { throw QuietAbort(); }, {}, {}, {}},
        {"no error", &HandlerRunner::run, [] {}, {}, {}, {}},
        {"an error while its box is open", &HandlerRunner::run, errorSaying("first"), errorSaying("second"),
         {"first", "second"}, {{"first", true}}},
        {"a notice while a box is open", &HandlerRunner::run, errorSaying("first"), noticeSaying("訊號中斷"),
         {"first", "訊號中斷"}, {{"first", true}, {"訊號中斷", false}}},
        {"an error with nobody to close a box", &HandlerRunner::runToFallback, errorSaying("磁碟空間不足"), {},
         {"磁碟空間不足"}, {}},
    };
    for (const auto& c : cases) {
        RunnerFixture fx;
        bool opened = false;
        fx.dialogs.whileOpen = [&] {
            // The flag is set before the nested run starts, so a box opened by that run does not
            // start yet another.
            if (!std::exchange(opened, true) && c.whileBoxOpen)
                fx.runner.run(c.whileBoxOpen);
        };
        (fx.runner.*c.run)(c.handler);
        EXPECT_EQ(fx.logged, c.logged) << c.situation;
        EXPECT_EQ(fx.shown(), c.shown) << c.situation;
    }
}

TEST(HandlerRunner, ABoxThatFailsLeavesTheLogLineAndTheNextErrorGetsItsBox)
{
    RunnerFixture fx;
    fx.dialogs.whileOpen = [] { throw std::runtime_error("no display"); };
    fx.runner.run(errorSaying("first"));
    fx.dialogs.whileOpen = nullptr;
    // The first box ended by an exception. Had the runner still counted it as open, this error
    // would be logged without a box.
    fx.runner.run(errorSaying("second"));
    EXPECT_EQ(fx.logged, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(fx.shown(), (std::vector<Shown>{{"first", true}, {"second", true}}));
}

TEST(HandlerRunner, ALogThatFailsLeavesTheBox)
{
    FakeDialogs dialogs;
    // The log throws on each line. The box must still come, and the log's own exception must not
    // leave run(), or it would end the test.
    HandlerRunner runner(dialogs, "標題", [](std::string_view) { throw std::runtime_error("log full"); });
    runner.run(errorSaying("磁碟空間不足"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "磁碟空間不足");
}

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
    // Had the notice counted as an open box, this error would only reach the log.
    fx.form->runEvent([] { throw std::runtime_error("grab failed"); });
    ASSERT_EQ(fx.dialogs.boxes.size(), 2u) << "a notice holds no box open";
    EXPECT_TRUE(fx.dialogs.boxes[1].waits);
    EXPECT_EQ(fx.form->Memo1.text(), "攝影機訊號中斷\r\n\ngrab failed\r\n\n") << "each box's text is logged too";
}

TEST(HandlerRunner, ErrorsWhileTheBoxIsOpenGoToTheLog)
{
    FormFixture fx;
    TTimer failing{fx.clock, 100, true, [&] { fx.form->runEvent([] { throw std::runtime_error("grab failed"); }); }};
    // The box opens at 100 ms and the clock runs on to 350, so the timer elapses again at 200 and
    // 300: three log lines, one box.
    fx.dialogs.whileOpen = [&] { fx.clock.advance(250); };  // the box stays open for two more elapses
    fx.clock.advance(100);
    // The hook stays set and advances the clock for the later box too, when a running timer would
    // fail again.
    failing.setEnabled(false);

    EXPECT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.form->Memo1.text(), "grab failed\r\n\ngrab failed\r\n\ngrab failed\r\n\n") << "the box's own too";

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
    // Elapses at 100, 200 and 300 ms; each run is counted before it throws.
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
