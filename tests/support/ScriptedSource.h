#pragma once

#include "capture/FrameSource.h"

#include <map>
#include <memory>
#include <vector>

namespace varnok::test {

// A camera that answers as scripted: it opens or not, and hands out its
// frames in order, one per grab, then nothing.
class ScriptedSource : public FrameSource {
public:
    ScriptedSource(bool answers, FrameSize size, std::vector<Frame24> frames = {})
        : answers_(answers), size_(size), frames_(std::move(frames))
    {
    }
    bool open() override { return open_ = answers_; }
    void close() override { open_ = false; }
    FrameSize frameSize() const override { return size_; }
    std::optional<Frame24> grabNext() override
    {
        if (!open_ || next_ >= frames_.size())
            return std::nullopt;
        return frames_[next_++];
    }

private:
    bool answers_;
    bool open_ = false;
    FrameSize size_;
    std::vector<Frame24> frames_;
    std::size_t next_ = 0;
};

// Driver indexes with scripted cameras; every index asked for is recorded.
class ScriptedCatalog : public SourceCatalog {
public:
    void answerAt(int index, FrameSize size, std::vector<Frame24> frames = {})
    {
        cameras_[index] = {size, std::move(frames)};
    }
    std::unique_ptr<FrameSource> sourceAt(int driverIndex) override
    {
        asked.push_back(driverIndex);
        const auto camera = cameras_.find(driverIndex);
        if (camera == cameras_.end())
            return std::make_unique<ScriptedSource>(false, FrameSize{});
        return std::make_unique<ScriptedSource>(true, camera->second.size, camera->second.frames);
    }

    std::vector<int> asked;

private:
    struct Camera {
        FrameSize size;
        std::vector<Frame24> frames;
    };
    std::map<int, Camera> cameras_;
};

}  // namespace varnok::test
