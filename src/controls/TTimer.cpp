/*
 * Keeps a host's timer slot in step with the enabled flag and the interval.
 */
#include "controls/TTimer.h"

namespace varnok {

TTimer::TTimer(TimerHost& host, int intervalMs, bool enabled, std::function<void()> onElapsed)
    : interval_(intervalMs),
      enabled_(enabled),
      slot_(host.createSlot([onElapsed = std::move(onElapsed)] {
          if (onElapsed)
              onElapsed();
      }))
{
    restart();
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    restart();
}

void TTimer::setInterval(int intervalMs)
{
    if (intervalMs == interval_)
        return;
    interval_ = intervalMs;
    restart();
}

void TTimer::restart()
{
    // An interval of zero or less stops the slot though the timer stays enabled; setting a
    // positive one later starts it.
    if (enabled_ && interval_ > 0)
        slot_->start(interval_);
    else
        slot_->stop();
}

}  // namespace varnok
