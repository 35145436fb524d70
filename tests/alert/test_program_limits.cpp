// A hook or messenger that hangs cannot pile up processes or outlive its
// welcome: hooks run at most four at once, later events wait (the newest
// sixteen), and a program over its run limit is stopped, group and all.
#include "alert/EventHook.h"
#include "support/ChildProcess.h"
#include "support/ChildProcesses.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>

namespace varnok::test {
namespace {

// A hook that notes its event's stamp, then never ends.
struct HangingHook {
    TempFolder folder;
    fs::path started = folder.path() / "started";
    fs::path program = folder.path() / "hook";
    ProgramStarter starter;

    HangingHook() { writeScript(program, "echo \"$2\" >> '" + started.string() + "'\nexec sleep 600\n"); }
    ~HangingHook()
    {
        for (pid_t child : runningChildren())
            kill(child, SIGKILL);
        eventually([&] { return starter.running() == 0; });
    }

    // The stamps of the hooks started so far, in the order they started.
    std::vector<std::string> stamps() const
    {
        std::vector<std::string> lines;
        std::ifstream in(started);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool startedCount(std::size_t count) const { return stamps().size() == count; }
    static std::vector<std::string> numbered(int from, int to)
    {
        std::vector<std::string> names;
        for (int n = from; n <= to; ++n)
            names.push_back("e" + std::to_string(n));
        return names;
    }
};

TEST(ProgramEventHook, AtMostFourRunAndWaitingEventsStartInTurnAsSlotsFree)
{
    HangingHook h;
    ProgramEventHook hook(h.starter, h.program.string());
    for (const std::string& stamp : HangingHook::numbered(1, 10))
        ASSERT_EQ(hook.tell({"change", stamp}), std::nullopt);
    EXPECT_EQ(h.starter.running(), 4u);
    ASSERT_TRUE(eventually([&] { return h.startedCount(4); })) << h.stamps().size();
    EXPECT_TRUE(h.starter.notes().take().empty()) << "ten events fit in the queue";

    std::vector<std::string> first = h.stamps();
    std::sort(first.begin(), first.end());  // the first four start together
    EXPECT_EQ(first, HangingHook::numbered(1, 4));

    // One hook ended at a time: the oldest waiting event takes its place.
    for (std::size_t started = 5; started <= 7; ++started) {
        const std::vector<pid_t> children = runningChildren();
        ASSERT_EQ(children.size(), 4u);
        kill(children[0], SIGKILL);
        ASSERT_TRUE(eventually([&] { return h.startedCount(started); })) << h.stamps().size();
        EXPECT_EQ(h.stamps().back(), "e" + std::to_string(started));
        EXPECT_EQ(h.starter.running(), 4u);
    }
}

TEST(ProgramEventHook, OnlyTheNewestWaitOneNoteABacklogAndTheyStartAtTheEnd)
{
    HangingHook h;
    {
        ProgramEventHook hook(h.starter, h.program.string());
        for (const std::string& stamp : HangingHook::numbered(1, 24))
            hook.tell({"change", stamp});
        const std::vector<ProgramNote> notes = h.starter.notes().take();
        EXPECT_EQ(notes, (std::vector<ProgramNote>{{ProgramNote::Kind::EventsDropped, h.program.string()}}));
        ASSERT_TRUE(eventually([&] { return h.startedCount(4); }));
    }
    ASSERT_TRUE(eventually([&] { return h.startedCount(20); })) << h.stamps().size();
    const std::vector<std::string> stamps = h.stamps();
    std::vector<std::string> waited(stamps.begin() + 4, stamps.end());
    std::sort(waited.begin(), waited.end());
    std::vector<std::string> newest = HangingHook::numbered(9, 24);
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(waited, newest) << "the sixteen newest, e5 to e8 left out";
}

TEST(ProgramStarter, OneOverItsLimitIsStoppedWithWhatItStartedAndOneDeafToTheStopIsKilled)
{
    TempFolder folder;
    const fs::path grandchild = folder.path() / "grandchild";
    const fs::path obeys = folder.path() / "obeys";
    const fs::path deaf = folder.path() / "deaf";
    writeScript(obeys, "sleep 600 &\necho $! > '" + grandchild.string() + "'\nwait\n");
    writeScript(deaf, "trap '' TERM\nwhile :; do sleep 0.1; done\n");
    // Long enough for a shell to start its child on a busy machine.
    ProgramStarter starter(std::chrono::seconds(2), std::chrono::seconds(1));
    ASSERT_EQ(starter.start({obeys.string()}), std::nullopt);
    ASSERT_EQ(starter.start({deaf.string()}), std::nullopt);
    ASSERT_TRUE(eventually([&] { return fs::exists(grandchild); }));
    pid_t sleeper = 0;
    ASSERT_TRUE(eventually([&] { return (std::ifstream(grandchild) >> sleeper) && sleeper > 0; }));

    ASSERT_TRUE(eventually([&] { return starter.running() == 0; })) << "the deaf one is killed";
    EXPECT_TRUE(eventually([&] { const char state = processState(sleeper); return state == 0 || state == 'Z'; }))
        << "the stop reaches the program's own children";
    std::vector<ProgramNote> notes = starter.notes().take();
    std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.program < b.program; });
    EXPECT_EQ(notes, (std::vector<ProgramNote>{{ProgramNote::Kind::TookTooLong, deaf.string(), 2},
                                               {ProgramNote::Kind::TookTooLong, obeys.string(), 2}}));
    EXPECT_EQ(zombieChildren(), 0);
}

}  // namespace
}  // namespace varnok::test
