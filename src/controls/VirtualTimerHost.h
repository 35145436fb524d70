#pragma once

#include "controls/CallPoster.h"
#include "controls/LocalTime.h"
#include "controls/TimerHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace varnok {

// A clock that moves only when told, for driving the monitor in virtual time.
// advance() fires due timers one at a time in order of their due time (ties in
// order of creation), as the event loop would; busy() moves time on without
// firing anything, as a handler that holds the thread does. A timer whose
// period passed several times meanwhile fires once, then keeps its phase if it
// can, else counts a full period from the moment it fired (QTimer's rule).
// advance() may be called from inside a callback, as a modal dialog's loop.
//
// Calls posted from any thread wait until runPosted(), or the next advance(),
// which runs them before each timer it fires and once it is done, as the
// event loop runs posted events between timers. Everything else on the
// test's thread.
class VirtualTimerHost : public TimerHost, public WallClock, public CallPoster {
public:
    explicit VirtualTimerHost(LocalTime start = {2008, 3, 5, 9, 7, 3, 0});
    ~VirtualTimerHost() override;

    std::unique_ptr<Slot> createSlot(std::function<void()> onElapsed) override;
    LocalTime localNow() const override;

    std::int64_t nowMs() const { return now_; }
    void advance(std::int64_t ms);
    void busy(std::int64_t ms) { now_ += ms; }

    void post(std::function<void()> call) override;
    // Runs the calls posted so far, without moving time; how many ran.
    int runPosted();

private:
    struct Entry;
    class VirtualSlot;

    Entry* nextDue(std::int64_t until) const;

    LocalTime start_;
    std::int64_t now_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::mutex postedMutex_;  // guards posted_
    std::vector<std::function<void()>> posted_;
};

}  // namespace varnok
