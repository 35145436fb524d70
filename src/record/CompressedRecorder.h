#pragma once

#include "record/Compression.h"
#include "record/FileLock.h"
#include "record/FrameFeed.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnok {

// How a recording ended: an error that cut it short, or the disk's reserve
// reached (the file is whole either way).
struct RecordingEnd {
    std::optional<std::string> error;
    bool diskFull = false;
    bool operator==(const RecordingEnd&) const = default;
};

struct RecorderStats {
    std::int64_t encoded = 0;   // frames in the file
    std::int64_t passed = 0;    // of those, Motion-JPEG frames kept as the camera sent them
    std::int64_t repeated = 0;  // the camera had nothing new: its last frame again
    std::int64_t dropped = 0;   // camera frames that came between two ticks
};

// Records a camera into a compressed AVI file (video only) on a thread of its
// own. Frames are taken at the camera's rate by the wall clock, so that the
// file plays as long as the recording lasted: when the camera falls behind
// its last frame is repeated, when it runs ahead frames are dropped. A
// recording may begin with frames from before its start (a pre-roll), one
// per tick of its rate, which it then owns; the first of the file is a key
// frame and the time runs on without a gap into the live frames.
// Each frame goes into the file from what the camera delivered: a raw
// picture converted once to the encoder's format, a JPEG decoded to its
// planes, or, for a Motion-JPEG recording that it fits, the JPEG as it came.
// Construct, finish and stop on one thread. The recorder's thread reads the
// camera until finish() or stop() returns, and owns the encoder and the file
// until finished(): the file is finished there, so that whoever ends a
// recording need not wait for the disk.
class CompressedRecorder {
public:
    // Creates the file and the encoder; throws FileWriteError when it cannot,
    // leaving no file. The recording ends by itself, its file completed,
    // on a write error, when its folder vanishes, when less than
    // `diskReserve` bytes stay free, or when the disk has no room for the
    // next packet: room for the index is held ahead of the packets, so that
    // a full disk still gets a finished file (a disk full end).
    CompressedRecorder(const std::string& path, const FrameFeed& camera, const Compression& compression,
                       std::uint64_t diskReserve = 0, std::vector<NumberedFrame> preRoll = {});
    // Waits until the file is finished.
    ~CompressedRecorder();
    CompressedRecorder(const CompressedRecorder&) = delete;
    CompressedRecorder& operator=(const CompressedRecorder&) = delete;

    // Ends the recording and returns at once; the camera may close then.
    // The frames already taken, the index and the trailer are written on the
    // recorder's thread.
    void finish();
    // The file is finished (or, where even that failed, left for the repair
    // at the next start): end() says how it went.
    bool finished() const;
    // Once finished(): what ended the recording early, if anything did.
    const RecordingEnd& end() const { return end_; }
    // finish(), then waits until the file is finished.
    RecordingEnd stop();
    // The recording ended by itself and waits for finish() or stop() to
    // have its file finished.
    bool endedEarly() const { return endedEarly_; }
    RecorderStats stats() const;
    // The rate a recording of the camera takes its frames at.
    static double framesPerSecondOf(const FrameFeed& camera);

private:
    struct Encoder;
    struct Waiting;

    void run();
    void takeTick(std::int64_t pts, std::deque<Waiting>& waiting);
    void encodeOldest(std::deque<Waiting>& waiting);
    bool keepsGoing();
    void completeFile();
    void writeTrailer();
    void indexWholePackets();

    std::string path_;
    std::string folder_;
    std::uint64_t diskReserve_;
    const FrameFeed& camera_;
    std::unique_ptr<Encoder> encoder_;
    std::vector<NumberedFrame> preRoll_;  // the recorder thread's once it runs
    // The frame a tick without a new one repeats, and its number.
    NumberedFrame last_;
    std::thread thread_;
    mutable std::mutex mutex_;  // also held while the camera is read
    std::condition_variable wake_;
    bool stopping_ = false;
    bool finished_ = false;
    mutable std::mutex statsMutex_;
    RecorderStats stats_;
    RecordingEnd end_;
    std::atomic<bool> endedEarly_{false};
    std::optional<FileLock> lock_;  // while the file is being written
};

}  // namespace varnok
