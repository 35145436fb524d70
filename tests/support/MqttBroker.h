#pragma once

#include "support/ChildProcess.h"
#include "support/LoopbackSocket.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace varnok::test {

// A real mosquitto on 127.0.0.1 at a free port, with two logins and an ACL:
// the monitor may write under varnok/ and homeassistant/ and read its
// commands; the watcher may read everything and give commands. Sessions
// and retained messages are kept across a restart, as a broker in service
// keeps them.
class MqttBroker {
public:
    static constexpr const char* kUser = "varnok";
    static constexpr const char* kPassword = "s3cret-p4ss";
    static constexpr const char* kWatcher = "watcher";
    static constexpr const char* kWatcherPassword = "look";

    explicit MqttBroker(std::filesystem::path folder) : folder_(std::move(folder)), port_(freeLoopbackPort())
    {
        std::filesystem::create_directories(folder_);
        run({"mosquitto_passwd", "-b", "-c", passwords().string(), kUser, kPassword});
        run({"mosquitto_passwd", "-b", passwords().string(), kWatcher, kWatcherPassword});
        std::ofstream(folder_ / "acl") << "user " << kUser << "\ntopic readwrite varnok/#\ntopic write homeassistant/#\n"
                                       << "user " << kWatcher << "\ntopic readwrite varnok/#\ntopic read homeassistant/#\n";
        std::ofstream(folder_ / "broker.conf")
            << "listener " << port_ << " 127.0.0.1\nallow_anonymous false\npassword_file " << passwords().string()
            << "\nacl_file " << (folder_ / "acl").string() << "\npersistence true\npersistence_location "
            << folder_.string() << "/\nlog_dest file " << log().string() << "\nlog_type all\nuser root\n";
    }
    ~MqttBroker() { stop(); }
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    int port() const { return port_; }
    std::filesystem::path log() const { return folder_ / "broker.log"; }

    // True once it listens.
    bool start()
    {
        broker_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"mosquitto", "-c", (folder_ / "broker.conf").string()},
            std::vector<std::string>{}, folder_ / "mosquitto");
        return eventually([this] { return listeningOnLoopback(port_); });
    }
    // Ends as a broker taken down for service ends: its state saved.
    void stop()
    {
        if (!broker_)
            return;
        broker_->signal(SIGTERM);
        broker_->endedWithin(std::chrono::seconds(30));
        broker_.reset();
    }
    // Stops answering without closing anything, as a hung machine does.
    void freeze() const { broker_->signal(SIGSTOP); }
    void thaw() const { broker_->signal(SIGCONT); }

    std::string logText() const
    {
        std::ostringstream text;
        text << std::ifstream(log()).rdbuf();
        return text.str();
    }

private:
    std::filesystem::path passwords() const { return folder_ / "passwords"; }
    static void run(const std::vector<std::string>& argv)
    {
        ChildProcess tool(argv, {}, std::filesystem::temp_directory_path() / "varnok-mosquitto-passwd");
        tool.endedWithin(std::chrono::seconds(30));
    }

    std::filesystem::path folder_;
    int port_;
    std::unique_ptr<ChildProcess> broker_;
};

}  // namespace varnok::test
