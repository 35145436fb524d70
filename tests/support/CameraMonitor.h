#pragma once

#include "capture/CameraCatalog.h"
#include "support/FormFixture.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace varnok::test {

// The monitor window over the real camera catalog. Its timers run on the
// virtual clock, the camera in real time: waits advance both.
struct CameraMonitor : BasicFormFixture<CameraCatalog> {
    // The source at index 0, as with --camera; empty: /dev/video0.
    explicit CameraMonitor(const std::string& firstSource = {})
    {
        cameras = CameraCatalog(firstSource);
        startUp();
    }
    // Virtual and real time pass together in steps of 50 ms until the
    // condition holds; false when it does not within the limit.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
    {
        for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += std::chrono::milliseconds(50)) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            clock.advance(50);
        }
        return condition();
    }
    bool logged(const std::string& line) const { return form->Memo1.text().find(line) != std::string::npos; }
};

}  // namespace varnok::test
