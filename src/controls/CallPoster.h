#pragma once

#include <functional>

namespace varnok {

// Where another thread (a bus's, a server's) hands a call to the window's
// thread: post() returns at once, and the call runs later on the window's
// thread, between its events, in the order posted.
//
// Threads: post() from any thread, for as long as the poster lives; a thread
// that may outlive it is given a ScopedPoster's share instead.
class CallPoster {
public:
    virtual ~CallPoster() = default;
    virtual void post(std::function<void()> call) = 0;
};

}  // namespace varnok
