#include "capture/ThreadedSource.h"

#include "capture/ConnectFailure.h"
#include "capture/LatestFrame.h"
#include "controls/ThreadCount.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace varnok {
namespace {

// The camera threads still running, closed or not.
ThreadCount& cameraThreads()
{
    static ThreadCount* threads = new ThreadCount;
    return *threads;
}

}  // namespace

// What the reader thread shares with the source. The thread holds it (and
// the opener) itself, so that a thread left behind in a blocked device
// touches nothing that is gone.
struct ThreadedSource::Session {
    Session(SourceTimeouts timeouts, std::shared_ptr<LatestFrame> frames, std::shared_ptr<PreRollRing> preRoll)
        : timeouts(timeouts),
          frames(std::move(frames)),
          publisher(this->frames->newPublisher()),
          preRoll(std::move(preRoll))
    {
    }

    const SourceTimeouts timeouts;
    std::atomic<bool> stop{false};
    // Set with stop, or by a stall, to end the read under way.
    std::atomic<bool> interrupt{false};
    const std::shared_ptr<LatestFrame> frames;
    const std::uint64_t publisher;
    const std::shared_ptr<PreRollRing> preRoll;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool streaming = false;
    bool delivered = false;  // a first frame came: losses are reconnected
    bool rateKnown = false;
    bool finished = false;
    std::chrono::steady_clock::time_point lastFrame;
    FrameSize size;
    double framesPerSecond = 0;
    std::string format;

    void run(StreamOpener& opener, std::optional<FrameSize> requested);
    bool stream(FrameReader& reader);
    void describe(const FrameReader& reader);
    bool pause(std::chrono::milliseconds delay);
    void finish();
    void end();
};

void ThreadedSource::Session::run(StreamOpener& opener, std::optional<FrameSize> requested)
{
    auto delay = timeouts.reconnectFirst;
    while (!stop) {
        interrupt = false;  // a stall ended the previous read
        if (stop)
            break;
        if (auto reader = opener.open(requested, interrupt); reader && stream(*reader))
            delay = timeouts.reconnectFirst;  // it streamed: the next loss starts the count again
        {
            std::lock_guard lock(mutex);
            streaming = false;
            if (!delivered)
                break;  // never connected: the connect fails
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
        describe(reader);
        streaming = true;
        lastFrame = std::chrono::steady_clock::now();
    }
    while (!interrupt) {
        std::shared_ptr<const CameraFrame> frame = reader.read(interrupt);
        if (!frame)
            break;
        const auto arrived = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(mutex);
            delivered = true;
            lastFrame = arrived;
            if (!rateKnown)
                describe(reader);  // a measured rate comes with the first frames
        }
        if (const std::uint64_t number = frames->publish(frame, publisher))
            preRoll->offer(frame, number, std::chrono::duration_cast<PreRollRing::Time>(arrived.time_since_epoch()));
        any = true;
    }
    return any;
}

void ThreadedSource::Session::describe(const FrameReader& reader)
{
    size = reader.frameSize();
    framesPerSecond = reader.framesPerSecond();
    rateKnown = framesPerSecond > 0;
    format = reader.format();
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

// Asks the thread to let go of the device and end; it does so on its own.
void ThreadedSource::Session::end()
{
    stop = true;
    interrupt = true;
    std::lock_guard lock(mutex);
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

void ThreadedSource::startOpen(std::optional<FrameSize> size)
{
    close();
    if (size)
        requested_ = size;
    openError_.clear();
    state_ = ConnectState::Connecting;
    connectStarted_ = std::chrono::steady_clock::now();
    session_ = std::make_shared<Session>(timeouts_, frames_, preRoll_);
    cameraThreads().started();
    std::thread([session = session_, opener = opener_, size = requested_] {
        pthread_setname_np(pthread_self(), "varnok-camera");  // as top -H and perf show it
        session->run(*opener, size);
        cameraThreads().ended();
    }).detach();
}

ConnectState ThreadedSource::connectState()
{
    if (state_ != ConnectState::Connecting)
        return state_;
    const auto waited = std::chrono::steady_clock::now() - connectStarted_;
    const bool late = waited > timeouts_.connect;
    bool delivered, rateKnown, finished;
    {
        std::lock_guard lock(session_->mutex);
        delivered = session_->delivered;
        rateKnown = session_->rateKnown;
        finished = session_->finished;
    }
    if (delivered && (rateKnown || waited > timeouts_.connect + timeouts_.rate))
        state_ = ConnectState::Connected;  // a rate that never settled is what the stream says
    else if (finished)
        giveUp(opener_->lastError());
    else if (late && !delivered)
        giveUp(noAnswerWithin(opener_->shownName(), static_cast<int>((timeouts_.connect.count() + 999) / 1000)));
    return state_;
}

// The connect failed: the reader is left to end by itself.
void ThreadedSource::giveUp(std::string why)
{
    openError_ = std::move(why);
    close();
}

void ThreadedSource::close()
{
    state_ = ConnectState::Failed;
    if (!session_)
        return;
    session_->end();
    session_.reset();
}

bool ThreadedSource::waitForCameraThreads(std::chrono::milliseconds limit)
{
    return cameraThreads().waitUntilNone(limit);
}

bool ThreadedSource::setFrameSize(FrameSize size)
{
    const FrameSize current = frameSize();
    if (open(size))
        return true;
    open(current.width > 0 ? std::optional(current) : std::nullopt);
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
    return frames_->newest();
}

std::optional<Frame24> ThreadedSource::grab()
{
    if (!session_ || lost())
        return std::nullopt;
    const NumberedFrame newest = frames_->newest();
    if (!newest.frame)
        return std::nullopt;
    return newest.frame->bitmap();  // shares the pixels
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
