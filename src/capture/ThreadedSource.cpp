#include "capture/ThreadedSource.h"

#include "capture/LatestFrame.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace varnok {

// What the reader thread shares with the source. The thread holds it (and
// the opener) itself, so that a thread left behind in a blocked device
// touches nothing that is gone.
struct ThreadedSource::Session {
    explicit Session(SourceTimeouts timeouts) : timeouts(timeouts) {}

    const SourceTimeouts timeouts;
    std::atomic<bool> stop{false};
    // Set with stop, or by a stall, to end the read under way.
    std::atomic<bool> interrupt{false};
    LatestFrame frames;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool streaming = false;
    bool delivered = false;  // a first frame came: losses are reconnected
    bool finished = false;
    std::chrono::steady_clock::time_point lastFrame;
    FrameSize size;
    double framesPerSecond = 0;
    std::string format;

    void run(StreamOpener& opener, std::optional<FrameSize> requested);
    bool stream(FrameReader& reader);
    bool pause(std::chrono::milliseconds delay);
    void finish();
};

void ThreadedSource::Session::run(StreamOpener& opener, std::optional<FrameSize> requested)
{
    auto delay = timeouts.reconnectFirst;
    while (!stop) {
        interrupt = false;  // a stall ended the previous read
        if (stop)
            break;
        auto reader = opener.open(requested, interrupt);
        if (reader && stream(*reader))
            delay = timeouts.reconnectFirst;  // it streamed: the next loss starts the count again
        frames.end();
        {
            std::lock_guard lock(mutex);
            streaming = false;
            if (!delivered)
                break;  // never connected: open() gives up
        }
        if (!pause(delay))
            break;
        delay = std::min(delay * 2, timeouts.reconnectMost);
    }
    finish();
}

// Publishes the reader's frames until it ends or is interrupted; true when
// it gave any.
bool ThreadedSource::Session::stream(FrameReader& reader)
{
    bool any = false;
    {
        std::lock_guard lock(mutex);
        size = reader.frameSize();
        framesPerSecond = reader.framesPerSecond();
        format = reader.format();
        streaming = true;
        lastFrame = std::chrono::steady_clock::now();
    }
    frames.resume();
    while (!interrupt) {
        std::shared_ptr<const CameraFrame> frame = reader.read(interrupt);
        if (!frame)
            break;
        {
            std::lock_guard lock(mutex);
            delivered = true;
            lastFrame = std::chrono::steady_clock::now();
        }
        frames.publish(std::move(frame));
        any = true;
    }
    return any;
}

// Waits before the next attempt; false when the source was closed meanwhile.
bool ThreadedSource::Session::pause(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, delay, [this] { return stop.load(); });
}

void ThreadedSource::Session::finish()
{
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    wake.notify_all();
}

ThreadedSource::ThreadedSource(std::unique_ptr<StreamOpener> opener, SourceTimeouts timeouts)
    : opener_(std::move(opener)), timeouts_(timeouts)
{
}

ThreadedSource::~ThreadedSource()
{
    close();
}

bool ThreadedSource::open()
{
    return openAt(requested_);
}

bool ThreadedSource::openAt(std::optional<FrameSize> size)
{
    close();
    requested_ = size;
    lastGrabbed_ = 0;
    session_ = std::make_shared<Session>(timeouts_);
    std::thread([session = session_, opener = opener_, size] {
        pthread_setname_np(pthread_self(), "varnok-camera");  // as top -H and perf show it
        session->run(*opener, size);
    }).detach();
    if (session_->frames.waitNewer(0, timeouts_.connect).frame)
        return true;
    // A reader still inside the device's open is not waited for.
    session_->stop = true;
    session_->interrupt = true;
    session_->wake.notify_all();
    session_.reset();
    return false;
}

void ThreadedSource::close()
{
    if (!session_)
        return;
    std::shared_ptr<Session> session = std::move(session_);
    session->stop = true;
    session->interrupt = true;
    std::unique_lock lock(session->mutex);
    session->wake.notify_all();
    session->wake.wait_for(lock, timeouts_.closeWait, [&] { return session->finished; });
}

bool ThreadedSource::setFrameSize(FrameSize size)
{
    const FrameSize previous = frameSize();
    if (openAt(size))
        return true;
    openAt(previous);
    return false;
}

FrameSize ThreadedSource::frameSize() const
{
    if (!session_)
        return {};
    std::lock_guard lock(session_->mutex);
    return session_->size;
}

std::vector<OfferedSize> ThreadedSource::offeredSizes()
{
    std::vector<OfferedSize> sizes = opener_->offeredSizes();
    if (sizes.empty() && session_)
        sizes.push_back({frameSize(), framesPerSecond()});
    return sizes;
}

NumberedFrame ThreadedSource::newest() const
{
    return session_ ? session_->frames.newest() : NumberedFrame{};
}

std::optional<Frame24> ThreadedSource::grabNext()
{
    if (!session_)
        return std::nullopt;
    const NumberedFrame next = session_->frames.waitNewer(lastGrabbed_, timeouts_.grab);
    if (!next.frame)
        return std::nullopt;
    lastGrabbed_ = next.number;
    return next.frame->bitmap();  // shares the pixels
}

double ThreadedSource::framesPerSecond() const
{
    if (!session_)
        return 0;
    std::lock_guard lock(session_->mutex);
    return session_->framesPerSecond;
}

bool ThreadedSource::lost() const
{
    if (!session_)
        return false;
    std::lock_guard lock(session_->mutex);
    if (session_->streaming && std::chrono::steady_clock::now() - session_->lastFrame > timeouts_.stall) {
        // A camera that keeps its stream open but sends nothing is as good as
        // gone: end the read, and the reader opens it again.
        session_->interrupt = true;
        return true;
    }
    return !session_->streaming;
}

std::string ThreadedSource::streamFormat() const
{
    if (!session_)
        return {};
    std::lock_guard lock(session_->mutex);
    return session_->format;
}

}  // namespace varnok
