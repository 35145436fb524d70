#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace varnok {

class EventFileReader;

// One event file decoded a few pictures ahead of their showing on a thread of
// a pool, each converted there to Qt's RGB32 at the file's own size, so that
// the window's thread only takes and paints them.
//
// Threads: run() is the pool's; everything else is the window's thread's and
// never waits for the decoder. `changed` is called on the decoding thread
// after each change there: whatever it reaches must stay until the pool is
// done with run(). cancel() makes run() end soon.
class PlaybackDecoder {
public:
    // What opening the file found.
    struct Opening {
        QString error;  // why the file cannot be played; empty when it opened
        bool still = false;
        double durationSeconds = 0;
        double frameSeconds = 0;
    };
    struct Picture {
        QImage image;
        double seconds = 0;  // from the first picture
    };

    PlaybackDecoder(std::string path, std::function<void()> changed);

    void run();
    void cancel();

    // Nothing until the file has been opened.
    std::optional<Opening> opening() const;
    // The next picture in the file's order; nothing while none is decoded.
    std::optional<Picture> take();
    // Every picture the file gave has been taken.
    bool ended() const;

private:
    static constexpr std::size_t kAhead = 4;

    void decode(EventFileReader& reader);
    void announce(Opening opening);

    const std::string path_;
    const std::function<void()> changed_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable taken_;
    std::optional<Opening> opening_;
    std::deque<Picture> pictures_;
    bool decoded_ = false;  // the decoding thread is through the file
};

}  // namespace varnok
