#pragma once

#include "controls/CallPoster.h"

#include <memory>

namespace varnok {

// Lends the window thread's poster to other threads for as long as this
// lives: a call posted through share() runs on the window's thread only if
// this is still there when its turn comes; calls posted after it went, and
// those still waiting then, are dropped. So a call may name its owner (the
// form) without keeping it alive.
//
// Threads: made and destroyed on the window's thread, before the poster it
// lends goes. The share is posted to from any thread, and may be kept and
// let go of on any thread, after this is gone.
class ScopedPoster {
public:
    explicit ScopedPoster(CallPoster& poster);
    ~ScopedPoster();
    ScopedPoster(const ScopedPoster&) = delete;
    ScopedPoster& operator=(const ScopedPoster&) = delete;

    std::shared_ptr<CallPoster> share() const;

private:
    class Door;
    std::shared_ptr<Door> door_;
};

}  // namespace varnok
