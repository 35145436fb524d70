#pragma once

#include <chrono>

namespace varnok {

class TForm1;

// How long a program asked to quit may take to end, whatever a disk does.
// What it could not finish by then (a recording's index on a stalled disk)
// is left for the repair at the next start. The end itself comes from a
// thread of its own, so that it comes even while the window's thread waits
// for a disk; nothing of the program is flushed then, and nothing needs to
// be: the activity log is written through line by line.
class QuitDeadline {
public:
    using Clock = std::chrono::steady_clock;

    // Once, early in main; the watch lasts for the rest of the process.
    explicit QuitDeadline(std::chrono::milliseconds bound);
    QuitDeadline(const QuitDeadline&) = delete;
    QuitDeadline& operator=(const QuitDeadline&) = delete;

    // The quit was asked: the process ends by itself once the bound passed,
    // counted from the first call of either. Async-signal-safe, for the
    // signal handler; a no-op before a deadline exists.
    static void startFromSignal();
    // The same from the window's thread, which then knows how much is left.
    void start();
    // The time left until `part` of the bound (0 to 1) has passed since
    // start(), none once it has.
    std::chrono::milliseconds leftUntil(double part) const;

private:
    std::chrono::milliseconds bound_;
    Clock::time_point started_{};
    bool startedHere_ = false;
};

// Events go on, and each recording whose file is finished has its end told,
// until none is being finished or `limit` passed; false when some still is.
bool awaitFinishingRecordings(TForm1& form, std::chrono::milliseconds limit);

}  // namespace varnok
