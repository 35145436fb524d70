#pragma once

#include "capture/CameraCatalog.h"
#include "support/FormFixture.h"

#include <string>
#include <vector>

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
    // 設定設備 answered with `size`, and the camera reopened at it (or back at
    // its old size).
    void chooseSize(FrameSize size)
    {
        dialogs.sizeAnswer = size;
        form->runEvent([this] { form->BitBtn3.click(); });
        waitForAnswer();
    }
    // What ended the recordings stopped since the last call, once their
    // files are finished.
    std::vector<RecordingEnd> finishedRecordings()
    {
        CaptureWindow& window = *form->state.CaptureWnd;
        waitFor([&] { return !window.finishing(); }, std::chrono::seconds(60));
        std::vector<RecordingEnd> ends;
        for (const FinishedRecording& finished : window.takeFinished())
            ends.push_back(finished.end);
        return ends;
    }
};

}  // namespace varnok::test
