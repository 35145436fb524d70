/*
 * Gives each slot a QTimer of its own, so destroying the slot ends its timeouts.
 */
#include "host/QtTimerHost.h"

#include <QTimer>

namespace varnok {
namespace {

class QtSlot : public TimerHost::Slot {
public:
    explicit QtSlot(std::function<void()> onElapsed)
    {
        // Qt's default coarse timers may stray by about 5% of the interval.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(onElapsed));
    }
    // On a running timer this begins a new period.
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<TimerHost::Slot> QtTimerHost::createSlot(std::function<void()> onElapsed)
{
    return std::make_unique<QtSlot>(std::move(onElapsed));
}

}  // namespace varnok
