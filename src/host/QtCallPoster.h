#pragma once

#include "controls/CallPoster.h"

#include <QObject>

namespace varnok {

// Posts calls to the event loop of the thread that made the poster (the
// window's), as queued calls on a QObject of its own: calls still waiting
// when the poster goes are dropped with that object.
//
// Threads: made and destroyed on the window's thread, once no other thread
// posts to it directly (they hold a ScopedPoster's share); post() from any
// thread meanwhile.
class QtCallPoster : public CallPoster {
public:
    QtCallPoster() = default;
    QtCallPoster(const QtCallPoster&) = delete;
    QtCallPoster& operator=(const QtCallPoster&) = delete;

    void post(std::function<void()> call) override;

private:
    QObject context_;
};

}  // namespace varnok
