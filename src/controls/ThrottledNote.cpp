#include "controls/ThrottledNote.h"

#include <utility>

namespace varnok {

ThrottledNote::ThrottledNote(TimerHost& timers, int periodMs, std::function<void(int)> tell)
    : tell_(std::move(tell)), periodMs_(periodMs), period_(timers.createSlot([this] { periodEnded(); }))
{
}

void ThrottledNote::happened()
{
    if (quiet_) {
        ++leftOut_;
        return;
    }
    quiet_ = true;
    period_->start(periodMs_);
    tell_(0);
}

// The count told starts a period of its own, so that lines stay a period apart.
void ThrottledNote::periodEnded()
{
    if (leftOut_ == 0) {
        period_->stop();
        quiet_ = false;
        return;
    }
    const int leftOut = leftOut_;
    leftOut_ = 0;
    tell_(leftOut);
}

}  // namespace varnok
