#pragma once

#include "capture/CameraControls.h"
#include "image/Frame24.h"
#include "image/FrameSize.h"
#include "record/FrameFeed.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// A frame size a camera offers, with the rate it can deliver it at (0 when
// it does not say).
struct OfferedSize {
    FrameSize size;
    double framesPerSecond = 0;
    bool operator==(const OfferedSize&) const = default;
};

enum class ConnectState { Connecting, Connected, Failed };

// One camera behind a driver index. All calls but newest() come from the UI
// thread and return at once, but for open() and setFrameSize(); a source may
// deliver its frames from a thread of its own.
class FrameSource : public FrameFeed {
public:
    // Starts connecting the camera in the background, at the size asked for
    // when it offers that (no size: its own choice).
    virtual void startOpen(std::optional<FrameSize> size) = 0;
    // Connected once it delivered a first frame (and knows its rate); Failed,
    // closed again, when it cannot within its time.
    virtual ConnectState connectState() = 0;
    // Why connecting failed, in words for the operator; empty when there is
    // nothing to add (no camera there, say).
    virtual std::string openError() const = 0;
    // Lets go of the camera; safe to call when not open. The device is
    // released on the camera's own thread, soon after.
    virtual void close() = 0;
    virtual std::vector<OfferedSize> offeredSizes() = 0;
    // Reopens at another size and waits for it; false leaves the previous
    // size in use.
    virtual bool setFrameSize(FrameSize size) = 0;
    // The newest frame at hand, at once, whether or not an earlier grab took
    // it already, as a capture driver hands over its frame buffer; nothing
    // while the camera is lost or before its first frame.
    virtual std::optional<Frame24> grab() = 0;
    // True when an open camera stopped delivering (unplugged, read error).
    virtual bool lost() const = 0;
    // How the open camera delivers, for the log ("MJPEG 1280x720 30"); empty
    // when it has nothing to say.
    virtual std::string streamFormat() const = 0;
    // The driver's settings of this camera (brightness, exposure, ...);
    // nullptr for cameras without any (files, network cameras).
    virtual std::unique_ptr<CameraControls> controls() = 0;
    // Keeps the camera's last `seconds` of frames at `framesPerSecond` as
    // they arrive, for a recording that begins before the change that
    // starts it (see PreRollRing); 0 seconds keeps none and costs nothing.
    // Kept across a reconnect.
    virtual void keepPreRoll(int seconds, double framesPerSecond) = 0;
    // Takes out the kept frames of the seconds before the newest frame,
    // oldest first; they stay valid after the camera is closed.
    virtual std::vector<NumberedFrame> takePreRoll() = 0;

    // Starts connecting and waits for the outcome: for tools, tests and the
    // modal dialogs; the start button polls connectState() instead.
    bool open(std::optional<FrameSize> size = std::nullopt);
};

// The sources behind the driver indexes 0 to 9.
class SourceCatalog {
public:
    virtual ~SourceCatalog() = default;
    // A new, unopened source for the index, or nullptr when nothing is there.
    virtual std::unique_ptr<FrameSource> sourceAt(int driverIndex) = 0;
    // The name of the camera at the index, for the source dialog; nothing
    // when no camera is there.
    virtual std::optional<std::string> nameAt(int driverIndex) = 0;
};

}  // namespace varnok
