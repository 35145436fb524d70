#include "capture/ThreadedSource.h"

namespace varnok {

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
    frames_.reset();
    stop_ = false;
    lastGrabbed_ = 0;
    reader_ = std::thread([this] { readLoop(); });
    if (frames_.waitNewer(0, timeouts_.connect).frame)
        return true;
    close();
    return false;
}

void ThreadedSource::close()
{
    stop_ = true;
    if (reader_.joinable())
        reader_.join();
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
    std::lock_guard lock(sizeMutex_);
    return size_;
}

std::optional<Frame24> ThreadedSource::grabNext()
{
    const LatestFrame::Numbered next = frames_.waitNewer(lastGrabbed_, timeouts_.grab);
    if (!next.frame)
        return std::nullopt;
    lastGrabbed_ = next.number;
    return *next.frame;
}

double ThreadedSource::framesPerSecond() const
{
    std::lock_guard lock(sizeMutex_);
    return framesPerSecond_;
}

std::string ThreadedSource::streamFormat() const
{
    std::lock_guard lock(sizeMutex_);
    return format_;
}

bool ThreadedSource::lost() const
{
    return reader_.joinable() && frames_.ended();
}

void ThreadedSource::readLoop()
{
    if (auto reader = opener_->open(requested_, stop_)) {
        {
            std::lock_guard lock(sizeMutex_);
            size_ = reader->frameSize();
            framesPerSecond_ = reader->framesPerSecond();
            format_ = reader->format();
        }
        while (!stop_) {
            std::optional<Frame24> frame = reader->read(stop_);
            if (!frame)
                break;
            frames_.publish(std::move(*frame));
        }
    }
    frames_.end();
}

}  // namespace varnok
