#include "alert/AlertCooldown.h"
#include "alert/JsonText.h"
#include "alert/MqttAddress.h"
#include "alert/MqttOutbox.h"
#include "alert/MqttTopics.h"
#include "alert/PasswordFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace varnok {
namespace {

struct AddressCase {
    const char* url;
    bool tls;
    const char* host;
    int port;
    const char* user;
};

TEST(MqttAddress, ReadsWhatUsersWrite)
{
    const AddressCase cases[] = {
        {"mqtt://broker", false, "broker", 1883, ""},
        {"mqtts://broker.example.org", true, "broker.example.org", 8883, ""},
        {"mqtt://ha@10.0.0.2:1884", false, "10.0.0.2", 1884, "ha"},
        {"mqtts://me@[fe80::1]:8884/", true, "fe80::1", 8884, "me"},
        {"mqtt://[::1]", false, "::1", 1883, ""},
    };
    for (const AddressCase& c : cases) {
        const MqttAddress address = parseMqttAddress(c.url);
        EXPECT_EQ(address.tls, c.tls) << c.url;
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.user, c.user) << c.url;
    }
    EXPECT_EQ(parseMqttAddress("mqtts://me@[fe80::1]:8884/").shown(), "mqtts://me@[fe80::1]:8884");
}

TEST(MqttAddress, RefusesWhatCannotBeFollowedAndAPasswordInTheClearSayingWhichFault)
{
    using enum MqttAddressFault;
    const std::pair<const char*, MqttAddressFault> cases[] = {
        {"broker", Scheme},          {"http://broker", Scheme},     {"mqtt://", NoHost},
        {"mqtt://:1883", NoHost},    {"mqtt://broker:0", Port},     {"mqtt://broker:65536", Port},
        {"mqtt://broker:x", Port},   {"mqtt://broker:", Port},      {"mqtt://broker/topic", Path},
        {"mqtt://[::1", OpenBracket}, {"mqtt://[::1]x", AfterBracket}, {"mqtt://@broker", EmptyUser},
        {"mqtt://fe80::1", BareIpv6},
    };
    for (const auto& [url, fault] : cases) {
        try {
            parseMqttAddress(url);
            ADD_FAILURE() << url << " was taken";
        } catch (const MqttAddressError& refusal) {
            EXPECT_EQ(refusal.fault, fault) << url;
        }
    }
    try {
        parseMqttAddress("mqtt://me:hunter2@broker");
        FAIL() << "a password in the address was taken";
    } catch (const MqttAddressError& refusal) {
        EXPECT_EQ(refusal.fault, Password);
        EXPECT_EQ(std::string(refusal.what()).find("hunter2"), std::string::npos);
    }
}

TEST(MqttTopics, NamesAreOneLevelAndDiscoveryIdsPlain)
{
    EXPECT_TRUE(validMqttName("kitchen.local"));
    EXPECT_TRUE(validMqttName("門口"));
    for (const char* name : {"", "a/b", "a+", "#", "tab\there", "caf\xe9"})
        EXPECT_FALSE(validMqttName(name)) << name;
    EXPECT_EQ(discoveryId("kitchen.local 2"), "kitchen_local_2");
    EXPECT_NE(discoveryId("門口"), discoveryId("後院"));
    EXPECT_EQ(discoveryId("門口"), "e99680e58fa3");
    EXPECT_TRUE(validMqttName(defaultMqttName()));
    EXPECT_EQ(MqttTopics("hall").commands(), "varnok/hall/set/+");
}

TEST(JsonText, EveryStringParsesBackToItselfOrItsValidPart)
{
    const std::string texts[] = {"plain", "quote \" and \\ back", "line\nbreak\ttab\x01", "攝影機 /home/我/a.jpg"};
    for (const std::string& text : texts)
        EXPECT_EQ(nlohmann::json::parse(jsonString(text)).get<std::string>(), text);
    // A file name in another locale's bytes still makes valid JSON.
    EXPECT_EQ(nlohmann::json::parse(jsonString("caf\xE9.jpg")).get<std::string>(), "caf\xEF\xBF\xBD.jpg");
    EXPECT_EQ(nlohmann::json::parse(jsonString("\xED\xA0\x80 \xF0\x9F")).get<std::string>(),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD");
}

MqttMessage event(int number)
{
    return {"varnok/hall/event", std::make_shared<const std::string>(std::to_string(number)), false};
}

std::vector<std::string> drain(MqttOutbox& outbox, int& nextId)
{
    std::vector<std::string> sent;
    while (std::optional<MqttMessage> message = outbox.next()) {
        sent.push_back(message->topic + "=" + *message->payload);
        outbox.sent(nextId++, std::move(*message));
    }
    return sent;
}

TEST(MqttOutbox, KeepsTheLatestRetainedAndTheNewestEventsAndResendsTheUnacknowledgedInOrder)
{
    MqttOutbox outbox;
    outbox.keep("state", std::make_shared<const std::string>("capturing"));
    outbox.keep("state", std::make_shared<const std::string>("monitoring"));
    for (int i = 1; i <= 103; ++i)
        outbox.add(event(i));
    EXPECT_EQ(outbox.takeDropped(), 3u);
    int id = 65534;  // the broker's ids wrap past 65535
    std::vector<std::string> sent = drain(outbox, id);
    ASSERT_EQ(sent.size(), 101u);
    EXPECT_EQ(sent.front(), "state=monitoring");
    EXPECT_EQ(sent[1], "varnok/hall/event=4");
    EXPECT_EQ(sent.back(), "varnok/hall/event=103");

    outbox.acknowledged(65534);  // the state
    outbox.acknowledged(65536);  // event 5
    outbox.connectionEnded();
    outbox.add(event(104));
    outbox.connectionMade();
    id = 1;
    sent = drain(outbox, id);
    ASSERT_EQ(sent.size(), 101u);
    EXPECT_EQ(sent[0], "state=monitoring");
    EXPECT_EQ(sent[1], "varnok/hall/event=4");
    EXPECT_EQ(sent[2], "varnok/hall/event=6");
    EXPECT_EQ(sent.back(), "varnok/hall/event=104");
    EXPECT_EQ(outbox.takeDropped(), 0u);
}

TEST(AlertCooldown, OneAlertOfAKindPerCooldownAndAClockSetBackStartsOver)
{
    AlertCooldown cooldown;
    EXPECT_TRUE(cooldown.allows("change", 100));
    EXPECT_TRUE(cooldown.allows("change", 100));  // 0: every one
    cooldown.setSeconds(60);
    EXPECT_TRUE(cooldown.allows("change", 200));
    EXPECT_FALSE(cooldown.allows("change", 259.9));
    EXPECT_TRUE(cooldown.allows("camera-lost", 259.9));
    EXPECT_TRUE(cooldown.allows("change", 260));
    EXPECT_TRUE(cooldown.allows("change", 10));  // set back an hour: not held for an hour
    EXPECT_FALSE(cooldown.allows("change", 20));
}

class PasswordFileTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& text, mode_t mode)
    {
        std::ofstream(path, std::ios::trunc) << text;
        chmod(path.c_str(), mode);
        return path;
    }
    std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "mqtt-password";
};

TEST_F(PasswordFileTest, TakesTheFirstLineOfAFileOnlyItsOwnerMayRead)
{
    EXPECT_EQ(readPasswordFile(write("p4ss word\nsecond line\n", 0600)), "p4ss word");
    EXPECT_EQ(readPasswordFile(write("crlf\r\n", 0400)), "crlf");
    for (const mode_t open : {0640, 0604, 0620, 0644}) {
        try {
            readPasswordFile(write("p4ss", open));
            FAIL() << "mode " << std::oct << open;
        } catch (const std::runtime_error& refusal) {
            EXPECT_NE(std::string(refusal.what()).find("other users"), std::string::npos);
            EXPECT_EQ(std::string(refusal.what()).find("p4ss"), std::string::npos);
        }
    }
    EXPECT_THROW(readPasswordFile(write("\n", 0600)), std::runtime_error);
    EXPECT_THROW(readPasswordFile(path.string() + ".missing"), std::runtime_error);
}

}  // namespace
}  // namespace varnok
