#pragma once

#include <map>
#include <string>

namespace varnok {

// Lets an alert of one kind through at most once per cooldown; 0 lets every
// one through. Times are seconds on any clock that counts up; a clock set
// back starts the wait over rather than holding alerts for the difference.
// One thread.
class AlertCooldown {
public:
    void setSeconds(int seconds) { seconds_ = seconds; }
    int seconds() const { return seconds_; }
    // Whether an alert of this kind may go now; if so, its wait starts.
    bool allows(const std::string& kind, double now);

private:
    int seconds_ = 0;
    std::map<std::string, double> lastSent_;
};

}  // namespace varnok
