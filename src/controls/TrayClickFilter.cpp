/*
 * Compares each click with the one remembered before it; a completed double click clears that
 * memory, so a third quick click starts afresh.
 */
#include "controls/TrayClickFilter.h"

namespace varnok {

bool TrayClickFilter::isDoubleClick(TrayClick click, std::int64_t timeMs)
{
    const bool pair = last_ && last_->click == click && timeMs - last_->timeMs <= doubleClickMs_;
    if (click == TrayClick::LeftDouble || pair) {
        last_.reset();
        return true;
    }
    last_ = Press{click, timeMs};
    return false;
}

}  // namespace varnok
