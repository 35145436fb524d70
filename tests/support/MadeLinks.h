#pragma once

#include "alert/HomeBus.h"
#include "alert/MqttSettings.h"
#include "app/MqttConnector.h"

#include <memory>
#include <vector>

namespace varnok::test {

// Stands in for the MQTT links a connector makes: remembers what each was
// made with, and how many are still there. No broker is needed.
class MadeLinks {
public:
    MqttConnector::LinkMaker maker()
    {
        return [this](MqttSettings settings) {
            made.push_back(std::move(settings));
            return std::make_unique<Link>(alive);
        };
    }

    std::vector<MqttSettings> made;
    int alive = 0;

private:
    class Link : public HomeBus {
    public:
        explicit Link(int& alive) : alive_(alive) { ++alive_; }
        ~Link() override { --alive_; }
        void publishState(const std::string&) override {}
        void publishEvent(const BusEvent&) override {}
        void publishSnapshot(JpegBytes) override {}
        std::vector<BusCommand> takeCommands() override { return {}; }
        std::vector<BusNote> takeNotes() override { return {}; }

    private:
        int& alive_;
    };
};

}  // namespace varnok::test
