/*
 * Decodes one file on a pool thread into a short queue that the window's thread empties. run()
 * opens the file, announces the result, then queues converted pictures until the reader gives no
 * more. One mutex guards the opening, the queue and the end flag; taken_ wakes the decoding thread
 * when there is room or a stop is asked.
 */
#include "browser/PlaybackDecoder.h"

#include "host/QtText.h"
#include "capture/EventFileReader.h"

namespace varnok {
namespace {

// Null when there is no memory for the picture.
QImage rgb32Of(const CameraFrame& frame)
{
    const FrameSize size = frame.size();
    QImage image(size.width, size.height, QImage::Format_RGB32);
    if (!image.isNull())
        frame.drawScaled(image.bits(), size.width, size.height, static_cast<int>(image.bytesPerLine()));
    return image;
}

}  // namespace

PlaybackDecoder::PlaybackDecoder(std::string path, std::function<void()> changed)
    : path_(std::move(path)), changed_(std::move(changed))
{
}

void PlaybackDecoder::run()
{
    std::string error;
    const auto reader = EventFileReader::open(path_, stop_, &error);
    if (reader) {
        announce({QString(), reader->still(), reader->durationSeconds(), reader->frameSeconds()});
        decode(*reader);
    } else {
        announce({toQString(error.empty() ? "已中止" : error)});
    }
    {
        // Set after a failed opening too, so that ended() becomes true on each way out of run().
        const std::lock_guard lock(mutex_);
        decoded_ = true;
    }
    changed_();
}

void PlaybackDecoder::announce(Opening opening)
{
    {
        const std::lock_guard lock(mutex_);
        opening_ = std::move(opening);
    }
    // Called with the mutex released: the callback may look at opening() or take(), which lock it
    // themselves.
    changed_();
}

void PlaybackDecoder::decode(EventFileReader& reader)
{
    while (true) {
        {
            std::unique_lock lock(mutex_);
            // With four pictures waiting the thread sleeps until one is taken. stop_ is part of
            // the condition, so a full queue cannot hold up a cancelled decoding.
            taken_.wait(lock, [this] { return stop_ || pictures_.size() < kAhead; });
        }
        auto next = reader.next(stop_);
        if (!next)
            return;
        QImage image = rgb32Of(*next->frame);
        // No memory ends the decoding as the file's end does; pictures already queued can still be
        // taken.
        if (image.isNull())
            return;
        {
            const std::lock_guard lock(mutex_);
            pictures_.push_back({std::move(image), next->seconds});
        }
        changed_();
    }
}

void PlaybackDecoder::cancel()
{
    {
        // Under the lock, so that the decoding thread cannot miss it between
        // its look and its wait.
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    taken_.notify_all();
}

std::optional<PlaybackDecoder::Opening> PlaybackDecoder::opening() const
{
    const std::lock_guard lock(mutex_);
    return opening_;
}

std::optional<PlaybackDecoder::Picture> PlaybackDecoder::take()
{
    std::optional<Picture> picture;
    {
        const std::lock_guard lock(mutex_);
        if (pictures_.empty())
            return std::nullopt;
        picture = std::move(pictures_.front());
        pictures_.pop_front();
    }
    taken_.notify_all();
    return picture;
}

bool PlaybackDecoder::ended() const
{
    const std::lock_guard lock(mutex_);
    // With two pictures left after decoding, this stays false until both are taken.
    return decoded_ && pictures_.empty();
}

}  // namespace varnok
