#pragma once

#include "capture/CaptureDialogs.h"

namespace varnok {

// The capture driver's dialogs as small modal Qt dialogs, in Traditional
// Chinese like the rest of the window.
class QtCaptureDialogs : public CaptureDialogs {
public:
    std::optional<int> chooseSource(const std::vector<SourceEntry>& sources, int currentIndex,
                                    CameraControls* controls) override;
    std::optional<FrameSize> chooseFrameSize(const std::vector<OfferedSize>& offered, FrameSize current) override;
    std::optional<Compression> chooseCompression(const Compression& current) override;
};

}  // namespace varnok
