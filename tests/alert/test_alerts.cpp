/*
 * Checks the text and the arguments of alerts, then starts real child processes to see what
 * reaches them and what they leave behind. The programs started are shell scripts in a temporary
 * folder, found as `net` through a changed PATH or named by their full path. A script that records
 * its arguments writes them under another name and then moves the file into place, so a test that
 * waits for the file to exist reads it whole. The last checks of a test look at the starter's
 * count of running programs or at the children left.
 */
#include "alert/AlertCommand.h"
#include "alert/EventHook.h"
#include "alert/Messenger.h"
#include "support/ChildProcesses.h"
#include "support/Eventually.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <cstdlib>
#include <unistd.h>

namespace varnok::test {
namespace {

// Two hex digits make one byte, so "b4fa" gives 0xb4 and 0xfa, and an odd digit at the end is left
// out. Writing the expected bytes this way keeps them independent of the source file's own
// encoding.
std::string bytes(const char* hex)
{
    std::string out;
    for (const char* at = hex; at[0] && at[1]; at += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(at, 2), nullptr, 16)));
    return out;
}

const std::string kWarningHead = bytes("a6dbad71c4b5a769b054aea7a670a455");               // 自訂警告訊息如下
const std::string kWarningTail = bytes("a6b9b054aea7a5d15661726e6f6bb57ba6a1b065a558");   // 此訊息由Varnok程式送出
const std::string kEndText = bytes("a6b9b054aea7a5d15661726e6f6bb57ba6a1b56fa558");       // 此訊息由Varnok程式發出
const std::string kTest = bytes("b4fab8d5");                                              // 測試

TEST(AlertCommand, LinesByteForByte)
{
    struct Case {
        const char* host;
        const char* text;
        std::string warning;
    };
    // An empty text leaves the four \x14 bytes side by side, and an empty host leaves two blanks
    // after `send`. In the last case 한 comes out as a question mark and € as two bytes. The
    // literal before "door open" is split because \x14 would otherwise take the d as a further hex
    // digit.
    const Case cases[] = {
        {"guard-pc", "測試", "net send guard-pc " + kWarningHead + "\x14\x14" + kTest + "\x14\x14" + kWarningTail},
        {"guard-pc", "", "net send guard-pc " + kWarningHead + "\x14\x14\x14\x14" + kWarningTail},
        {"", "x", "net send  " + kWarningHead + "\x14\x14x\x14\x14" + kWarningTail},
        {"front desk", "door open", "net send front desk " + kWarningHead + "\x14\x14" "door open\x14\x14" + kWarningTail},
        {"pc", "한 €", "net send pc " + kWarningHead + "\x14\x14? " + bytes("a3e1") + "\x14\x14" + kWarningTail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(warningAlert(c.host, c.text).commandLine(), c.warning) << c.host << " / " << c.text;
    EXPECT_EQ(recordingEndAlert("guard-pc").commandLine(), "net send guard-pc " + kEndText);
    EXPECT_EQ(recordingEndAlert("").commandLine(), "net send  " + kEndText);
}

TEST(AlertCommand, HostAndMessageAreOneArgumentEach)
{
    // The blanks, the semicolon and the shell signs must not split anything: four arguments come
    // out whatever the host and the text hold.
    const AlertCommand command = warningAlert("a b; rm -rf ~", "$(reboot) | x");
    const std::vector<std::string> expected = {
        "net", "send", "a b; rm -rf ~", kWarningHead + "\x14\x14$(reboot) | x\x14\x14" + kWarningTail};
    EXPECT_EQ(command.arguments(), expected);
}

// Puts a script named `net` in front of the old PATH, which the script still needs to find mv, and
// restores PATH after each test.
class FakeNetOnPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldPath_ = std::getenv("PATH");
        const fs::path script = folder_.path() / "net";
        // The line of -- after each argument marks where it ends, so blanks inside one cannot be
        // taken for a boundary.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"" +
                                     (folder_.path() / "args.tmp").string() + "\"\nmv \"" +
                                     (folder_.path() / "args.tmp").string() + "\" \"" + args().string() + "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        setenv("PATH", (folder_.path().string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    fs::path args() const { return folder_.path() / "args.txt"; }
    std::string waitForArgs()
    {
        // The result of the wait is not needed: if the file never came, the text read is empty and
        // the caller's comparison fails.
        eventually([this] { return fs::exists(args()); });
        std::ifstream in(args());
        return {std::istreambuf_iterator<char>(in), {}};
    }

    TempFolder folder_;
    std::string oldPath_;
};

TEST_F(FakeNetOnPath, HostileTextArrivesAsDataAndStartsNothingElse)
{
    const fs::path canary = folder_.path() / "pwned";
    ProgramStarter starter;
    SpawnMessenger messenger(starter);
    EXPECT_EQ(messenger.start(warningAlert("pc; touch " + canary.string(), "$(touch " + canary.string() + ") `id` | -rf")), std::nullopt);
    const std::string received = waitForArgs();
    // "$@" leaves out the program's own name, so the record begins with `send`.
    EXPECT_EQ(received, "send\n--\npc; touch " + canary.string() + "\n--\n" + kWarningHead + "\x14\x14$(touch " +
                            canary.string() + ") `id` | -rf\x14\x14" + kWarningTail + "\n--\n");
    // A shell reading the host or the text would have run touch and made this file.
    EXPECT_FALSE(fs::exists(canary));
    // The messenger may still be between writing its file and exiting.
    EXPECT_TRUE(eventually([&] { return starter.running() == 0; }));
    EXPECT_EQ(zombieChildren(), 0) << "the messenger is reaped";
}

TEST_F(FakeNetOnPath, AMissingMessengerSaysWhichAndWhy)
{
    setenv("PATH", "/nonexistent", 1);
    ProgramStarter starter;
    SpawnMessenger messenger(starter);
    // The failure carries the name as it was asked for, not a path tried on the way.
    EXPECT_EQ(messenger.start(warningAlert("pc", "x")), (StartFailure{"net", ENOENT}));
    SpawnMessenger chosen(starter, "/nonexistent/notify-guard");
    EXPECT_EQ(chosen.start(warningAlert("pc", "x")), (StartFailure{"/nonexistent/notify-guard", ENOENT}));
    EXPECT_FALSE(fs::exists(args()));
    EXPECT_EQ(starter.running(), 0u);
}

TEST(ProgramStarter, HangingProgramsTieUpNoThreadAndLeaveNoZombieWhenTheyEnd)
{
    TempFolder folder;
    const fs::path hang = folder.path() / "hang";
    // With exec the shell becomes the sleep itself, so the kill below ends the program and leaves
    // no grandchild asleep.
    std::ofstream(hang) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(hang, fs::perms::owner_all);
    ProgramStarter starter;
    SpawnMessenger messenger(starter, hang.string());
    // Counted once the starter exists, so that a thread of its own would not look like growth.
    const std::size_t before = threads();
    for (int n = 0; n < 5; ++n)
        ASSERT_EQ(messenger.start(warningAlert("pc", "x")), std::nullopt);
    EXPECT_EQ(starter.running(), 5u);
    EXPECT_EQ(threads(), before) << "no thread waits on one child";

    const std::vector<pid_t> children = runningChildren();
    EXPECT_EQ(children.size(), 5u);
    for (pid_t child : children)
        kill(child, SIGKILL);
    EXPECT_TRUE(eventually([&] { return starter.running() == 0; }));
    EXPECT_EQ(zombieChildren(), 0);
}

TEST(ProgramStarter, ArgumentsArriveAsGivenUtf8AndBlanksIncluded)
{
    TempFolder folder;
    const fs::path hook = folder.path() / "hook";
    const fs::path out = folder.path() / "args.txt";
    std::ofstream(hook) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string()
                        << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n";
    fs::permissions(hook, fs::perms::owner_all);
    ProgramStarter starter;
    ProgramEventHook events(starter, hook.string());
    // Chinese characters, a blank and brackets: a shell would stumble over these, and they have to
    // arrive as the same UTF-8 bytes.
    const std::string file = "/home/小明/前門 camera/2008-03-05(09-07-03).jpg";
    ASSERT_EQ(events.tell({"snapshot", "2008-03-05(09-07-03)", file}), std::nullopt);
    eventually([&] { return fs::exists(out); });
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "snapshot\n2008-03-05(09-07-03)\n" + file + "\n");

    ProgramEventHook missing(starter, (folder.path() / "none").string());
    EXPECT_EQ(missing.tell({"change", "2008-03-05(09-07-03)"}), (StartFailure{(folder.path() / "none").string(), ENOENT}));
}

}  // namespace
}  // namespace varnok::test
