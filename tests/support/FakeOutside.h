#pragma once

#include "alert/Messenger.h"
#include "monitor/UserActivity.h"

#include <vector>

namespace varnok::test {

class CountedActivity : public UserActivity {
public:
    void pulse() override { ++pulses; }
    int pulses = 0;
};

// Keeps the commands it is asked to start instead of starting them.
class RecordedMessenger : public Messenger {
public:
    void start(const AlertCommand& command) override { started.push_back(command); }
    std::vector<AlertCommand> started;
};

}  // namespace varnok::test
