#pragma once

#include "capture/CameraCatalog.h"
#include "support/FormFixture.h"

#include <string>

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
    bool logged(const std::string& line) const { return form->Memo1.text().find(line) != std::string::npos; }
    // A press of 啟動, and the time the camera takes to answer or fail.
    void startCamera()
    {
        pressStartStop();
        waitForAnswer();
    }
    void waitForAnswer()
    {
        waitFor([this] { return !form->state.CaptureWnd || !form->state.CaptureWnd->connecting(); },
                std::chrono::seconds(20));
    }
};

}  // namespace varnok::test
