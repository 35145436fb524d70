#pragma once

#include "capture/FrameSource.h"
#include "capture/PreRollRing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace varnok::test {

// What a scripted camera shows. The test keeps it to deliver frames, to pull
// the plug, and to see what the program did with the camera.
struct ScriptedFeed {
    FrameSize size{320, 240};
    double framesPerSecond = 30;
    std::vector<FrameSize> offered{{320, 240}, {640, 480}};
    std::string format;     // what the camera says of its stream
    std::string openError;  // when set, the camera cannot be opened, for this reason
    // While set, an open goes on connecting: the camera has not answered yet.
    bool unanswered = false;
    // When set, every grab that finds no new frame makes the next one of these.
    std::function<Frame24(int number)> produce;
    // When set, the camera runs by itself on this clock (milliseconds): by
    // time t it has delivered frames 0 to t x framesPerSecond / 1000, each
    // made by `produce`, and grabs make no frames of their own.
    std::function<std::int64_t()> liveClock;

    std::shared_ptr<const CameraFrame> newest;
    int delivered = 0;
    // Frame n came at n / framesPerSecond seconds of the camera's clock.
    PreRollRing preRoll;
    mutable std::mutex newestMutex;  // a recorder thread reads the newest frame
    std::mutex liveMutex;
    bool lost = false;
    int grabs = 0;
    // Looks at the newest frame: a recorder takes one at each tick of its
    // rate, on its own thread.
    std::atomic<int> looks{0};
    int opens = 0;
    int closes = 0;
    bool isOpen = false;

    void deliver(Frame24 frame)
    {
        auto shared = bitmapFrame(std::move(frame));
        std::lock_guard lock(newestMutex);
        preRoll.offer(shared, static_cast<std::uint64_t>(delivered) + 1,
                      PreRollRing::Time(std::llround(delivered * 1e6 / framesPerSecond)));
        newest = std::move(shared);
        ++delivered;
    }
    NumberedFrame numbered() const
    {
        std::lock_guard lock(newestMutex);
        return {newest, static_cast<std::uint64_t>(delivered)};
    }
    // Delivers the frames a live camera has sent by now.
    void catchUp()
    {
        if (!liveClock)
            return;
        std::lock_guard lock(liveMutex);
        const auto due = static_cast<int>(static_cast<double>(liveClock()) * framesPerSecond / 1000) + 1;
        while (delivered < due)
            deliver(produce(delivered));
    }
    // A plain grey frame of the feed's size, a little different each time.
    void deliverNext() { deliver(greyFrame(size, static_cast<std::uint8_t>(delivered + 1))); }

    static Frame24 greyFrame(FrameSize size, std::uint8_t level)
    {
        Frame24 frame(size.width, size.height);
        for (int row = 0; row < size.height; ++row)
            std::fill_n(frame.scanLine(row), 3 * size.width, level);
        return frame;
    }
};

class ScriptedSource : public FrameSource {
public:
    explicit ScriptedSource(std::shared_ptr<ScriptedFeed> feed) : feed_(std::move(feed)) {}
    ~ScriptedSource() override { close(); }

    void startOpen(std::optional<FrameSize> size) override
    {
        ++feed_->opens;
        started_ = true;
        if (size && std::find(feed_->offered.begin(), feed_->offered.end(), *size) != feed_->offered.end())
            feed_->size = *size;
    }
    ConnectState connectState() override
    {
        if (!started_)
            return ConnectState::Failed;
        if (feed_->unanswered)
            return ConnectState::Connecting;
        if (!feed_->openError.empty())
            return ConnectState::Failed;
        if (!feed_->isOpen) {
            feed_->isOpen = true;
            feed_->lost = false;
            if (!feed_->newest)
                feed_->produce ? feed_->deliver(feed_->produce(0)) : feed_->deliverNext();
        }
        return ConnectState::Connected;
    }
    void close() override
    {
        if (feed_->isOpen)
            ++feed_->closes;
        feed_->isOpen = false;
        started_ = false;
    }
    FrameSize frameSize() const override { return feed_->size; }
    std::vector<OfferedSize> offeredSizes() override
    {
        std::vector<OfferedSize> sizes;
        for (FrameSize size : feed_->offered)
            sizes.push_back({size, feed_->framesPerSecond});
        return sizes;
    }
    bool setFrameSize(FrameSize size) override
    {
        for (FrameSize offered : feed_->offered) {
            if (offered == size) {
                feed_->size = size;
                feed_->deliverNext();
                return true;
            }
        }
        return false;
    }
    NumberedFrame newest() const override
    {
        ++feed_->looks;
        feed_->catchUp();
        return feed_->numbered();
    }
    double framesPerSecond() const override { return feed_->framesPerSecond; }
    std::optional<Frame24> grab() override
    {
        ++feed_->grabs;
        if (feed_->lost || !feed_->isOpen)
            return std::nullopt;
        feed_->catchUp();
        if (feed_->delivered == lastGrabbed_ && feed_->produce && !feed_->liveClock)
            feed_->deliver(feed_->produce(feed_->delivered));
        lastGrabbed_ = feed_->delivered;
        return feed_->numbered().frame->bitmap();
    }
    bool lost() const override { return feed_->lost; }
    std::string streamFormat() const override { return feed_->format; }
    std::string openError() const override { return feed_->openError; }
    std::unique_ptr<CameraControls> controls() override { return nullptr; }
    void keepPreRoll(int seconds, double framesPerSecond) override { feed_->preRoll.keep(seconds, framesPerSecond); }
    std::vector<NumberedFrame> takePreRoll() override
    {
        feed_->catchUp();  // a camera of its own delivers as time goes, whether or not it is asked
        return feed_->preRoll.take();
    }

private:
    std::shared_ptr<ScriptedFeed> feed_;
    bool started_ = false;
    int lastGrabbed_ = 0;
};

// Driver indexes with scripted cameras; every index asked for is recorded.
class ScriptedCatalog : public SourceCatalog {
public:
    std::shared_ptr<ScriptedFeed> answerAt(int index, FrameSize size = {320, 240})
    {
        auto feed = std::make_shared<ScriptedFeed>();
        feed->size = size;
        feeds_[index] = feed;
        return feed;
    }
    std::unique_ptr<FrameSource> sourceAt(int driverIndex) override
    {
        asked.push_back(driverIndex);
        const auto feed = feeds_.find(driverIndex);
        if (feed == feeds_.end())
            return nullptr;
        return std::make_unique<ScriptedSource>(feed->second);
    }
    std::optional<std::string> nameAt(int driverIndex) override
    {
        if (!feeds_.count(driverIndex))
            return std::nullopt;
        return "Scripted camera " + std::to_string(driverIndex);
    }

    std::vector<int> asked;

private:
    std::map<int, std::shared_ptr<ScriptedFeed>> feeds_;
};

}  // namespace varnok::test
