#pragma once

#include "alert/HomeBus.h"
#include "alert/MqttSettings.h"
#include "host/MqttConnector.h"

#include <atomic>
#include <memory>
#include <vector>

namespace varnok::test {

// Stands in for the MQTT links a connector makes: remembers what each was
// made with, and how many are still there. No broker is needed.
class MadeLinks {
public:
    MqttConnector::LinkMaker maker()
    {
        return [this](MqttSettings settings, BusWaiting) {
            made.push_back(std::move(settings));
            return std::make_unique<Link>(alive_);
        };
    }

    std::vector<MqttSettings> made;
    int alive() const { return *alive_; }

private:
    // Counted down on the thread that says a link's goodbye, which may come
    // after this is gone.
    using Count = std::shared_ptr<std::atomic<int>>;

    class Link : public HomeBus {
    public:
        explicit Link(Count alive) : alive_(std::move(alive)) { ++*alive_; }
        ~Link() override { --*alive_; }
        void publishState(const std::string&) override {}
        void publishEvent(const MonitorEvent&) override {}
        void publishSnapshot(JpegBytes) override {}
        std::vector<BusCommand> takeCommands() override { return {}; }
        std::vector<BusNote> takeNotes() override { return {}; }

    private:
        Count alive_;
    };

    Count alive_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace varnok::test
