/*
 * Remembers when each kind last went through; a refused alert leaves that time alone, so waits
 * never lengthen.
 */
#include "alert/AlertCooldown.h"

namespace varnok {

bool AlertCooldown::allows(const std::string& kind, double now)
{
    const auto last = lastSent_.find(kind);
    const bool waiting = last != lastSent_.end() && now >= last->second && now - last->second < seconds_;
    if (waiting)
        return false;
    lastSent_[kind] = now;
    return true;
}

}  // namespace varnok
