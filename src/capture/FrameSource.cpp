#include "capture/FrameSource.h"

#include <chrono>
#include <thread>

namespace varnok {

bool FrameSource::open()
{
    startOpen();
    ConnectState state;
    while ((state = connectState()) == ConnectState::Connecting)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return state == ConnectState::Connected;
}

}  // namespace varnok
