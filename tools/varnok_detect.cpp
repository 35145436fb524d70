// varnok-detect: the monitor's change measures on your own pictures or
// footage, for choosing the threshold step.
//
//   varnok-detect REFERENCE CURRENT
//   varnok-detect --video FILE [--fps N] [--warmup SECONDS] [--step K] [--max-samples N]
#include "capture/FfmpegInput.h"
#include "detect/MeasuringStep.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace varnok;

constexpr int kBadInput = 2;
const std::atomic<bool> kNeverStop{false};

constexpr const char* kUsage =
    "usage: varnok-detect REFERENCE CURRENT | --video FILE [--fps N] [--warmup SECONDS] [--step K] [--max-samples N]";
constexpr const char* kHelp =
    "The change measures the Varnok monitor computes, for choosing its threshold step.\n"
    "\n"
    "  varnok-detect REFERENCE CURRENT\n"
    "      the measures of a picture against a reference picture\n"
    "  varnok-detect --video FILE [options]\n"
    "      one line a sample: seconds, ChangeScore, ChangeProduct, change or quiet\n"
    "\n"
    "  --fps N            samples a second, 1 to 30 (3)\n"
    "  --warmup SECONDS   when the reference is taken, 0 to 86400 (6)\n"
    "  --step K           threshold step of the slider, 1 to 20 (4): thresholds 3 K and 6 K\n"
    "  --max-samples N    stop after N samples, 1 to 10000000 (100000)\n"
    "  --help             this text\n";

// Bad input: the message is the one line the tool prints before it exits.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::unique_ptr<FfmpegInput> openFile(const std::string& path)
{
    if (!std::filesystem::exists(path))
        throw BadInput("no such file: " + path);
    std::string why;
    auto input = FfmpegInput::open(path, FfmpegInput::Kind::File, kNeverStop, &why);
    if (!input)
        throw BadInput("not a picture or video: " + why);
    return input;
}

Frame24 readPicture(const std::string& path)
{
    auto frame = openFile(path)->next(kNeverStop);
    if (!frame)
        throw BadInput("not a picture or video: " + path);
    return frame->frame->bitmap();
}

std::string sizeOf(const Frame24& frame)
{
    return std::to_string(frame.width()) + "x" + std::to_string(frame.height());
}

void comparePictures(const std::string& referencePath, const std::string& currentPath)
{
    const Frame24 referenceFrame = readPicture(referencePath);
    const Frame24 currentFrame = readPicture(currentPath);
    if (referenceFrame.width() != currentFrame.width() || referenceFrame.height() != currentFrame.height())
        throw BadInput("pictures of different sizes: " + sizeOf(referenceFrame) + " and " + sizeOf(currentFrame));
    ColumnGrid grid;
    const Reference reference = sampleReference(referenceFrame, grid);
    const Measurement m = measureFrame(currentFrame, reference.picture, reference.mean, grid);
    std::printf("ReferenceMean %.6f\nCurrentMean %.6f\nDiffMean %.6f\n", reference.mean, m.currentMean, m.diffMean);
    std::printf("MeanShift %d\nPercentShift %d\nChangeScore %d\nChangeProduct %d\n", m.measures.MeanShift,
                m.measures.PercentShift, m.measures.ChangeScore, m.measures.ChangeProduct);
}

struct VideoOptions {
    std::string path;
    int samplesPerSecond = 3;
    double warmupSeconds = 6.0;
    int step = 4;
    long maxSamples = 100000;
};

// The frame the camera shows at a time: the last one due by then.
class FootageClock {
public:
    explicit FootageClock(std::unique_ptr<FfmpegInput> input) : input_(std::move(input)), pending_(read()) {}

    const Frame24* frameAt(double seconds)
    {
        while (pending_ && pending_->seconds <= seconds + 1e-9) {
            shown_ = std::move(pending_);
            pending_ = read();
        }
        return shown_ ? &shown_->frame->bitmap() : nullptr;
    }
    // True once the footage has no frame left to show at this time; ask
    // after frameAt() for the same time.
    bool endedBy(double seconds) const
    {
        return !pending_ && (!shown_ || seconds >= shown_->seconds + input_->frameSeconds() - 1e-9);
    }

private:
    std::optional<FfmpegInput::TimedFrame> read() { return input_->next(kNeverStop); }

    std::unique_ptr<FfmpegInput> input_;
    std::optional<FfmpegInput::TimedFrame> pending_;
    std::optional<FfmpegInput::TimedFrame> shown_;
};

void sampleVideo(const VideoOptions& options)
{
    FootageClock footage(openFile(options.path));
    const Frame24* first = footage.frameAt(options.warmupSeconds);
    if (!first || footage.endedBy(options.warmupSeconds))
        throw BadInput("the video ends before the warm-up is over: " + options.path);
    ColumnGrid grid;
    const Reference reference = sampleReference(*first, grid);
    const int scoreThreshold = options.step * 3;
    const int productThreshold = scoreThreshold * 2;
    for (long k = 1; k <= options.maxSamples; ++k) {
        const double seconds = options.warmupSeconds + static_cast<double>(k) / options.samplesPerSecond;
        const Frame24* shown = footage.frameAt(seconds);
        if (footage.endedBy(seconds))
            break;
        const Frame24& frame = *shown;
        if (frame.width() != reference.picture.width() || frame.height() != reference.picture.height())
            throw BadInput("the video changes its frame size at " + std::to_string(seconds) + " s");
        const ChangeMeasures m = measureFrame(frame, reference.picture, reference.mean, grid).measures;
        std::printf("%.3f %d %d %s\n", seconds, m.ChangeScore, m.ChangeProduct,
                    isChange(m, scoreThreshold, productThreshold) ? "change" : "quiet");
    }
}

double numberOption(const std::string& name, const std::string& text, double low, double high)
{
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value) || value < low || value > high)
        throw BadInput(name + " wants a number from " + std::to_string(static_cast<int>(low)) + " to " +
                       std::to_string(static_cast<int>(high)) + ", not '" + text + "'");
    return value;
}

VideoOptions parseVideoOptions(const std::vector<std::string>& args)
{
    VideoOptions options;
    bool havePath = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name != "--video" && name != "--fps" && name != "--warmup" && name != "--step" && name != "--max-samples")
            throw BadInput("unknown argument: " + name);
        if (i + 1 >= args.size())
            throw BadInput(name + " needs a value");
        const std::string& value = args[++i];
        if (name == "--video") {
            options.path = value;
            havePath = true;
        } else if (name == "--fps") {
            options.samplesPerSecond = static_cast<int>(numberOption(name, value, 1, 30));
        } else if (name == "--warmup") {
            options.warmupSeconds = numberOption(name, value, 0, 86400);
        } else if (name == "--max-samples") {
            options.maxSamples = static_cast<long>(numberOption(name, value, 1, 10000000));
        } else {
            options.step = static_cast<int>(numberOption(name, value, 1, 20));
        }
    }
    if (!havePath)
        throw BadInput("--video FILE is missing");
    return options;
}

void run(const std::vector<std::string>& args)
{
    if (args.size() == 1 && args[0] == "--help") {
        std::printf("%s\n\n%s", kUsage, kHelp);
        return;
    }
    if (!args.empty() && args[0].starts_with("--")) {
        sampleVideo(parseVideoOptions(args));
        return;
    }
    if (args.size() != 2)
        throw BadInput(kUsage);
    comparePictures(args[0], args[1]);
}

}  // namespace

int main(int argc, char** argv)
{
    // Bad input is told in one line of our own, not in the decoders' words.
    av_log_set_level(AV_LOG_QUIET);
    try {
        run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const BadInput& problem) {
        std::fprintf(stderr, "varnok-detect: %s\n", problem.what());
        return kBadInput;
    }
    return 0;
}
