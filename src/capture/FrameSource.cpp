/*
 * Turns the background connect into a blocking one, polling connectState() every 5 ms until it is
 * no longer Connecting.
 */
#include "capture/FrameSource.h"

#include <chrono>
#include <thread>

namespace varnok {

bool FrameSource::open(std::optional<FrameSize> size)
{
    startOpen(size);
    ConnectState state;
    while ((state = connectState()) == ConnectState::Connecting)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return state == ConnectState::Connected;
}

}  // namespace varnok
