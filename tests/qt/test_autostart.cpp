// The log-in entry's command line: what the options ask for, quoted as
// desktop entries want.
#include "host/Autostart.h"
#include "support/Command.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace varnok::test {
namespace {

TEST(Autostart, TheEntryRunsTheOptionsGivenQuotedWhateverTheyHold)
{
    CommandLine everything;
    everything.firstCamera = "rtsp://guard:s3cret@cam/stream1";
    everything.given["window/saveFolder"] = "/srv/前門 camera";
    everything.given["programs/messenger"] = "notify";
    everything.given["programs/onEvent"] = "/home/a$b/100%/x\"y";
    everything.given["retention/keepDays"] = "30";
    everything.given["retention/keepGiB"] = "0.5";
    everything.given["disk/reserveMiB"] = "100";
    everything.given["recording/preRollSeconds"] = "5";
    everything.given["display/keepScreenOn"] = "true";
    everything.given["detection/lightGuard"] = "true";
    everything.given["detection/minChanges"] = "3";
    everything.given["mqtt/url"] = "mqtt://guard@broker.lan:1884";
    everything.given["mqtt/name"] = "front-door";
    everything.given["mqtt/passwordFile"] = "/home/guard/mqtt password";
    everything.given["alerts/cooldownSeconds"] = "300";
    everything.fresh = true;
    CommandLine noMqtt;
    noMqtt.given["mqtt/url"] = "";
    struct Case {
        const char* program;
        CommandLine options;
        RecordingMode mode;
        const char* exec;
    };
    for (const Case& c : {
             Case{"/usr/bin/varnok", {}, RecordingMode::None, R"(Exec="/usr/bin/varnok" --monitor --minimized)"},
             Case{"/opt/my apps/varnok", {}, RecordingMode::Clip,
                  R"(Exec="/opt/my apps/varnok" --monitor --minimized --mode clip)"},
             Case{"/usr/bin/varnok", everything, RecordingMode::Compressed,
                  R"(Exec="/usr/bin/varnok" --camera "rtsp://guard:s3cret@cam/stream1" --save-folder "/srv/前門 camera" )"
                  R"(--messenger notify --on-event "/home/a\\$b/100%%/x\\"y" --keep-days 30 --keep-gib "0.5" )"
                  R"(--reserve-mib 100 --pre-roll 5 --keep-screen-on --light-guard --min-changes 3 )"
                  R"(--mqtt "mqtt://guard@broker.lan:1884" --mqtt-name front-door )"
                  R"(--mqtt-password-file "/home/guard/mqtt password" --alert-cooldown 300 --fresh )"
                  R"(--monitor --minimized --mode compressed)"},
             Case{"/usr/bin/varnok", noMqtt, RecordingMode::None,
                  R"(Exec="/usr/bin/varnok" --no-mqtt --monitor --minimized)"},
         }) {
        const QString entry = autostartEntry(QString::fromUtf8(c.program), autostartArguments(c.options, c.mode));
        EXPECT_TRUE(entry.contains(QLatin1Char('\n') + QString::fromUtf8(c.exec) + QLatin1Char('\n')))
            << entry.toStdString();
    }
}

TEST(Autostart, AQuotedArgumentIsOneArgumentToAShell)
{
    for (const char* argument : {"/srv/前門 camera", "a$b `c` \\d \"e\" 'f'", "100%", "--keep-days", "30"}) {
        const std::string quoted = quotedArgument(QString::fromUtf8(argument)).toStdString();
        EXPECT_EQ(commandOutput("printf '%s|' " + quoted), std::string(argument) + "|") << quoted;
    }
}

TEST(Autostart, AnEntryWithAPasswordIsTheUsersAlone)
{
    TempFolder folder;
    const fs::path path = folder.path() / "autostart/varnok.desktop";
    const mode_t umaskBefore = ::umask(022);  // the usual one, which lets others read
    struct Case {
        const char* camera;
        bool secret;
    };
    for (const Case& c : {Case{"/dev/video2", false}, Case{"rtsp://guard:s3cret@cam/1", true},
                          Case{"http://cam/snap.cgi?user=a&pwd=s3cret", true}}) {
        fs::remove(path);
        ASSERT_TRUE(writeAutostart(QString::fromStdString(path.string()), QStringLiteral("/usr/bin/varnok"),
                                   {QStringLiteral("--camera"), QString::fromUtf8(c.camera)}));
        const bool othersMayRead = (fs::status(path).permissions() & fs::perms::others_read) != fs::perms::none;
        EXPECT_EQ(othersMayRead, !c.secret) << c.camera;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_all, fs::perms::owner_read | fs::perms::owner_write);
    }
    ::umask(umaskBefore);
}

}  // namespace
}  // namespace varnok::test
