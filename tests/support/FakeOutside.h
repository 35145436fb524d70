#pragma once

#include "alert/EventHook.h"
#include "alert/Messenger.h"
#include "monitor/SleepGuard.h"
#include "monitor/UserActivity.h"

#include <utility>
#include <vector>

namespace varnok::test {

class CountedActivity : public UserActivity {
public:
    void pulse() override { ++pulses; }
    int pulses = 0;
};

// Says whether the computer is held awake; the failure of the hold under
// way is the test's to report.
class RecordedSleepGuard : public SleepGuard {
public:
    void hold(Failed failed) override
    {
        if (held)
            return;
        held = true;
        ++holds;
        failHold = std::move(failed);
    }
    void release() override
    {
        held = false;
        failHold = nullptr;
    }
    bool held = false;
    int holds = 0;
    Failed failHold;
};

// Keeps the commands it is asked to start instead of starting them.
class RecordedMessenger : public Messenger {
public:
    std::optional<StartFailure> start(const AlertCommand& command) override
    {
        started.push_back(command);
        return failure;
    }
    std::vector<AlertCommand> started;
    std::optional<StartFailure> failure;  // what every start answers
};

// Keeps the events it is told.
class RecordedEventHook : public EventHook {
public:
    std::optional<StartFailure> tell(const std::vector<std::string>& event) override
    {
        told.push_back(event);
        return failure;
    }
    std::vector<std::vector<std::string>> told;
    std::optional<StartFailure> failure;
};

}  // namespace varnok::test
