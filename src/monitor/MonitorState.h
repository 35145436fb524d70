#pragma once

#include "capture/CaptureParms.h"
#include "capture/CaptureWindow.h"
#include "detect/ColumnGrid.h"
#include "image/BitmapRecords.h"

#include <cstdint>
#include <memory>
#include <string>

namespace varnok {

class TForm1;

// The variables every handler of the monitor window shares. They live as long
// as the window and are touched on the UI thread only; nothing is saved.
struct MonitorState {
    // 1 from a successful capture start until the next press of start/stop.
    std::int32_t Capturing = 0;
    // 1 once the compression dialog was used in monitoring mode; never cleared.
    std::int32_t CompressorChosen = 0;
    // 1 once a reference frame was sampled; cleared by the end of a
    // compressed recording.
    std::int32_t ReferenceTaken = 0;
    // Mean grey level of the smoothed reference; holds the running sum while
    // it is accumulated, so every partial sum is single precision.
    float ReferenceMean = 0.0f;
    ColumnGrid GreyGrid;

    TForm1* Form1 = nullptr;
    // The newest capture window; kept after stop and failed connects until the
    // next start attempt replaces it.
    std::unique_ptr<CaptureWindow> CaptureWnd;
    BitmapInfo VideoFormat{};  // biWidth is FrameWidth, biHeight FrameHeight
    CaptureParms CaptureParams{};
    std::int32_t PreviewFps = 0;  // 1 to 30 once the window was shown
    std::int32_t DetectFps = 0;   // 1 to 30 once the window was shown
    // 1: the next change detected may start a recording or snapshot series.
    std::int32_t RecordArmed = 0;
    std::int32_t WindowWidth = 0;   // size given to a new capture window
    std::int32_t WindowHeight = 0;
    std::int32_t MeanShift = 0;
    std::int32_t PercentShift = 0;
    std::int32_t ChangeScore = 0;    // MeanShift + PercentShift
    std::int32_t ChangeProduct = 0;
    std::int32_t ScoreThreshold = 0;    // TrackBar3 position x 3
    std::int32_t ProductThreshold = 0;  // ScoreThreshold x 2
    // Folder of recordings and snapshots as the folder browser returned it;
    // empty means the default folder shown at start-up.
    std::string SavePath;
};

}  // namespace varnok
