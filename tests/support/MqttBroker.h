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

    enum class Transport { Plain, Tls };

    // With TLS, the broker's certificate for localhost is signed by an
    // authority of the test's own, caFile().
    explicit MqttBroker(std::filesystem::path folder, Transport transport = Transport::Plain)
        : folder_(std::move(folder)), port_(freeLoopbackPort())
    {
        std::filesystem::create_directories(folder_);
        if (transport == Transport::Tls)
            makeCertificates();
        run({"mosquitto_passwd", "-b", "-c", passwords().string(), kUser, kPassword});
        run({"mosquitto_passwd", "-b", passwords().string(), kWatcher, kWatcherPassword});
        std::ofstream(folder_ / "acl") << "user " << kUser << "\ntopic readwrite varnok/#\ntopic write homeassistant/#\n"
                                       << "user " << kWatcher << "\ntopic readwrite varnok/#\ntopic read homeassistant/#\n";
        std::ofstream(folder_ / "broker.conf")
            << "listener " << port_ << " 127.0.0.1\n"
            << (transport == Transport::Tls ? "cafile " + caFile().string() + "\ncertfile " +
                                                  (folder_ / "server.pem").string() + "\nkeyfile " +
                                                  (folder_ / "server.key").string() + "\n"
                                            : "")
            << "allow_anonymous false\npassword_file " << passwords().string()
            << "\nacl_file " << (folder_ / "acl").string() << "\npersistence true\npersistence_location "
            << folder_.string() << "/\nlog_dest file " << log().string() << "\nlog_type all\nuser root\n";
    }
    ~MqttBroker() { stop(); }
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    int port() const { return port_; }
    std::filesystem::path caFile() const { return folder_ / "ca.pem"; }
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
    void makeCertificates() const
    {
        const std::string in = "cd '" + folder_.string() + "' && ";
        run({"bash", "-c",
             in + "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=varnok-test-ca"
                  " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=localhost"
                  " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1' > san"
                  " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem"
                  " -days 2 -extfile san"});
    }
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
