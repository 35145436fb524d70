#pragma once

#include "capture/Frame24.h"

#include <memory>
#include <optional>

namespace varnok {

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// One camera behind a driver index. Called on the UI thread only.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // True once the source has delivered a first frame; false leaves it closed.
    virtual bool open() = 0;
    // Releases the device; safe to call when not open.
    virtual void close() = 0;
    virtual FrameSize frameSize() const = 0;
    // The next frame newer than the one the previous grab returned, or nothing
    // when none arrives in time.
    virtual std::optional<Frame24> grabNext() = 0;
};

// The sources behind the driver indexes 0 to 9.
class SourceCatalog {
public:
    virtual ~SourceCatalog() = default;
    // A new, unopened source for the index, or nullptr when nothing is there.
    virtual std::unique_ptr<FrameSource> sourceAt(int driverIndex) = 0;
};

}  // namespace varnok
