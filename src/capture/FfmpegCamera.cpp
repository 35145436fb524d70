/*
 * Opens a path through FfmpegInput and wraps the input in one of two readers. A live input gets
 * one that passes frames on as they arrive and measures their rate when none is declared; any
 * other input gets one that holds each frame until its stamp is due and rewinds at the end. The
 * input keeps a pointer to the `stop` given to open(), so that flag must outlive the reader.
 */
#include "capture/FfmpegCamera.h"

#include "capture/ConnectFailure.h"
#include "capture/NetworkAddress.h"
#include "capture/Pacer.h"
#include "capture/RateMeter.h"
#include "capture/StreamFormat.h"

#include <cctype>

namespace varnok {
namespace {

std::string upper(std::string text)
{
    // toupper is undefined for negative values, which a plain char may hold.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A network camera or a named pipe, delivering at its own pace. One that
// does not say its rate has it measured over its first frames, or else keeps
// FFmpeg's guess.
class LiveReader : public FrameReader {
public:
    explicit LiveReader(std::unique_ptr<FfmpegInput> input) : input_(std::move(input)) {}
    FrameSize frameSize() const override { return input_->frameSize(); }
    double framesPerSecond() const override
    {
        // A period of 0.04 s gives 25 frames a second.
        const double guessed = 1.0 / input_->frameSeconds();
        return input_->declaresRate() ? guessed : meter_.framesPerSecondOr(guessed, RateMeter::Clock::now());
    }
    std::string format() const override
    {
        return streamFormatText(upper(input_->codecName()), frameSize(), framesPerSecond());
    }
    std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
    {
        auto next = input_->next(stop);
        if (!next)
            return nullptr;
        meter_.arrived(RateMeter::Clock::now());
        return std::move(next->frame);
    }

private:
    std::unique_ptr<FfmpegInput> input_;
    RateMeter meter_;
};

// Plays a file in real time, starting it again at its end. A file of one
// picture is a still camera: the same frame, again at the file's pace.
class FileReader : public FrameReader {
public:
    explicit FileReader(std::unique_ptr<FfmpegInput> input) : input_(std::move(input)) {}
    FrameSize frameSize() const override { return input_->frameSize(); }
    double framesPerSecond() const override { return 1.0 / input_->frameSeconds(); }
    std::string format() const override
    {
        return streamFormatText(upper(input_->codecName()), frameSize(), framesPerSecond());
    }

    std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
    {
        std::shared_ptr<const CameraFrame> frame;
        if (still_) {
            // The input is not read again; only the due time moves on, by one period a call.
            lastDue_ += input_->frameSeconds();
            frame = still_;
        } else {
            frame = nextOfFile(stop);
        }
        if (!frame)
            return nullptr;  // unreadable, or nothing decodable: do not spin
        if (!pacer_.sleepUntil(std::chrono::microseconds(static_cast<std::int64_t>(lastDue_ * 1e6)), stop))
            return nullptr;
        return frame;
    }

private:
    std::shared_ptr<const CameraFrame> nextOfFile(const std::atomic<bool>& stop)
    {
        auto next = input_->next(stop);
        // next() gives nothing at the end, on an error and on `stop` alike. A pass that gave no
        // frame is not rewound, so read() then ends the stream.
        if (!next && framesThisPass_ > 0) {
            // `stop` may cut a video off after its first frame, which must not turn it into a
            // still.
            if (framesThisPass_ == 1 && !stop) {
                still_ = std::move(last_);
                lastDue_ += input_->frameSeconds();
                return still_;
            }
            if (input_->rewind()) {
                // One period after the last frame: with 0.04 s and a last frame due at 9.96, the
                // new pass starts at 10.0, as its stamps count from 0 again.
                passStart_ = lastDue_ + input_->frameSeconds();
                framesThisPass_ = 0;
                next = input_->next(stop);
            }
        }
        if (!next)
            return nullptr;
        ++framesThisPass_;
        lastDue_ = passStart_ + next->seconds;
        // Kept before the move below, in case it proves the only frame.
        last_ = next->frame;
        return std::move(next->frame);
    }

    std::unique_ptr<FfmpegInput> input_;
    Pacer pacer_;
    double passStart_ = 0;
    double lastDue_ = 0;
    std::int64_t framesThisPass_ = 0;
    std::shared_ptr<const CameraFrame> last_;
    std::shared_ptr<const CameraFrame> still_;
};

}  // namespace

std::unique_ptr<FrameReader> FfmpegCamera::open(std::optional<FrameSize>, const std::atomic<bool>& stop)
{
    std::string why;
    auto input = FfmpegInput::open(path_, kind_, stop, &why);
    if (!input)
        return failed(std::move(why));
    // A named pipe comes here too, though its kind is File.
    if (input->live())
        return std::make_unique<LiveReader>(std::move(input));
    return std::make_unique<FileReader>(std::move(input));
}

std::string FfmpegCamera::shownName() const
{
    return kind_ == Kind::Network ? networkCameraName(withoutPassword(path_)) : path_;
}

}  // namespace varnok
