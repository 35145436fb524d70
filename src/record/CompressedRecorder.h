#pragma once

#include "record/Compression.h"
#include "record/FrameFeed.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace varnok {

struct RecorderStats {
    std::int64_t encoded = 0;   // frames in the file
    std::int64_t repeated = 0;  // the camera had nothing new: its last frame again
    std::int64_t dropped = 0;   // camera frames that came between two ticks
};

// Records a camera into a compressed AVI file (video only) on a thread of its
// own. Frames are taken at the camera's rate by the wall clock, so that the
// file plays as long as the recording lasted: when the camera falls behind
// its last frame is repeated, when it runs ahead frames are dropped.
// Construct and stop on one thread; the camera must stay open until stop().
class CompressedRecorder {
public:
    // Creates the file and the encoder; throws FileWriteError when it cannot.
    CompressedRecorder(const std::string& path, const FrameFeed& camera, const Compression& compression);
    ~CompressedRecorder();
    CompressedRecorder(const CompressedRecorder&) = delete;
    CompressedRecorder& operator=(const CompressedRecorder&) = delete;

    // Ends the recording; the file is complete when it returns. Gives the
    // error that ended the recording early (a full disk), if there was one.
    std::optional<std::string> stop();
    RecorderStats stats() const;

private:
    struct Encoder;

    void run();

    const FrameFeed& camera_;
    std::unique_ptr<Encoder> encoder_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    mutable std::mutex statsMutex_;
    RecorderStats stats_;
    std::optional<std::string> error_;
};

}  // namespace varnok
