// The monitor program on a home-automation broker, as a user starts it:
// the password from the file given, remembered as a path and read at each
// start, never written anywhere. A real mosquitto on the loopback.
#include "support/ChildProcess.h"
#include "support/Command.h"
#include "support/MqttBroker.h"
#include "support/ProgramHome.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

bool endedNormally(ChildProcess& program)
{
    const std::optional<int> status = program.endedWithin(std::chrono::seconds(60));
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(ProgramMqtt, ThePasswordFileLogsInEachStartAndOneBrokenSinceIsALogLineNotAnEnd)
{
    ProgramHome user;
    MqttBroker broker(user.home.path() / "broker");
    ASSERT_TRUE(broker.start());
    const fs::path password = user.home.path() / "mqtt-password";
    saveText(password, std::string(MqttBroker::kPassword) + "\n");
    fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
    const std::string url = "mqtt://varnok@127.0.0.1:" + std::to_string(broker.port());
    const std::string connected = "已連線到 MQTT 伺服器 " + url;
    {
        const auto program = user.start({"--camera", "demo", "--start", "--mqtt", url, "--mqtt-name", "front-door",
                                         "--mqtt-password-file", password.string()});
        EXPECT_TRUE(user.logged(connected));
        program->signal(SIGTERM);
        EXPECT_TRUE(endedNormally(*program)) << program->errors();
    }
    {
        const auto program = user.start({"--camera", "demo", "--start"}, "second");
        EXPECT_TRUE(user.logged(connected, 2)) << "remembered";
        program->signal(SIGTERM);
        EXPECT_TRUE(endedNormally(*program)) << program->errors();
    }
    fs::permissions(password, fs::perms::group_read, fs::perm_options::add);
    const auto program = user.start({"--camera", "demo", "--start"}, "third");
    EXPECT_TRUE(user.logged("拒絕登入")) << "it tries without the password";
    EXPECT_EQ(countOf(user.log(), "無法使用 MQTT 密碼檔"), 1u);
    EXPECT_FALSE(program->ended()) << "and goes on watching";
    program->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*program)) << program->errors();

    const std::string settings = fileText(user.home.path() / "config/varnok/varnok.conf");
    EXPECT_NE(settings.find("\npasswordFile=" + password.string() + "\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find(MqttBroker::kPassword), std::string::npos) << settings;
    EXPECT_EQ(user.log().find(MqttBroker::kPassword), std::string::npos);
}

}  // namespace
}  // namespace varnok::test
