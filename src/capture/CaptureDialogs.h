#pragma once

#include "capture/CameraControls.h"
#include "capture/FrameSource.h"
#include "record/Compression.h"

#include <optional>
#include <string>
#include <vector>

namespace varnok {

struct SourceEntry {
    int driverIndex = 0;
    std::string name;
};

// The capture driver's three modal dialogs. Each returns the operator's
// choice, or nothing when the dialog was cancelled.
class CaptureDialogs {
public:
    virtual ~CaptureDialogs() = default;
    // The camera to use; the current camera's settings, when it has any
    // (`controls` not null), are shown too and applied as they change.
    virtual std::optional<int> chooseSource(const std::vector<SourceEntry>& sources, int currentIndex,
                                            CameraControls* controls) = 0;
    virtual std::optional<FrameSize> chooseFrameSize(const std::vector<OfferedSize>& offered, FrameSize current) = 0;
    virtual std::optional<Compression> chooseCompression(const Compression& current) = 0;
};

}  // namespace varnok
