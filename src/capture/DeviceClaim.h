#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace varnok {

// A device node this process streams from. Readers let go of a device on
// their own thread, so the next reader of the same node (after a stop and a
// start, or a new frame size) may come while the last one is still closing;
// it waits for that one instead of finding the device busy. Other programs
// are not seen here: the driver tells of them.
class DeviceClaim {
public:
    // Waits until no other reader of this process holds the path, up to
    // `limit` or until `stop` is set; claims it either way, since a reader
    // that never lets go must not keep the camera from being tried.
    DeviceClaim(std::string path, const std::atomic<bool>& stop, std::chrono::milliseconds limit);
    ~DeviceClaim();
    DeviceClaim(const DeviceClaim&) = delete;
    DeviceClaim& operator=(const DeviceClaim&) = delete;

private:
    std::string path_;
};

}  // namespace varnok
