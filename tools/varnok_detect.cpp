// varnok-detect: the monitor's change measures on your own pictures or
// footage, for choosing the threshold step.
//
//   varnok-detect REFERENCE CURRENT
//   varnok-detect --video FILE [--fps N] [--warmup SECONDS] [--step K] [--max-samples N]
//                 [--mask FILE] [--light-guard] [--min-changes N]
//                 [--plot OUT.png|OUT.svg [--plot-size WxH]]
#include "capture/FfmpegInput.h"
#include "detect/ChangeFilter.h"
#include "detect/GreyRow.h"
#include "detect/LightChange.h"
#include "detect/MeasuringStep.h"
#include "plot/PngEncoder.h"
#include "plot/RasterPainter.h"
#include "plot/SvgWriter.h"
#include "plot/TimelineScene.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace varnok;

// Exit status for anything thrown as BadInput. That covers wrong arguments and unreadable input as
// well as a plot that cannot be drawn or written.
constexpr int kBadInput = 2;
// The input calls take a stop flag. This tool reads to the end or to its sample limit, so the flag
// stays false throughout.
const std::atomic<bool> kNeverStop{false};

constexpr const char* kUsage =
    "usage: varnok-detect REFERENCE CURRENT | --video FILE [--fps N] [--warmup SECONDS] [--step K] [--max-samples N] "
    "[--mask FILE] [--light-guard] [--min-changes N] [--plot OUT.png|OUT.svg [--plot-size WxH]]";
constexpr const char* kHelp =
    "The change measures the Varnok monitor computes, for choosing its threshold step.\n"
    "\n"
    "  varnok-detect REFERENCE CURRENT\n"
    "      the measures of a picture against a reference picture\n"
    "  varnok-detect --video FILE [options]\n"
    "      one line a sample: seconds, ChangeScore, ChangeProduct, change or quiet, and on a sample that\n"
    "      an option turned from change to quiet, which one: mask, light-guard or min-changes\n"
    "\n"
    "  --fps N            samples a second, 1 to 30 (3)\n"
    "  --warmup SECONDS   when the reference is taken, 0 to 86400 (6)\n"
    "  --step K           threshold step of the slider, 1 to 20 (4): thresholds 3 K and 6 K\n"
    "  --max-samples N    stop after N samples, 1 to 10000000 (100000)\n"
    "  --mask FILE        zones to ignore: a picture, its light pixels (128 and up) ignored, scaled to the video\n"
    "  --light-guard      a change of the whole picture's light is no change; the reference is taken again\n"
    "                     once the light settled (2 s later)\n"
    "  --min-changes N    a change counts only as the Nth change in a row, 1 to 30 (1)\n"
    "  --plot FILE        also draw the measures, the thresholds and the change over the sampled footage,\n"
    "                     as a PNG or an SVG picture by the name's ending (.png or .svg)\n"
    "  --plot-size WxH    the picture's size in pixels, 200x100 to 8192x8192 (1200x400)\n"
    "  --help             this text\n";

// Bad input: the message is the one line the tool prints before it exits.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Returns an open input or throws BadInput, so callers use the pointer without a null check.
std::unique_ptr<FfmpegInput> openFile(const std::string& path)
{
    // Checked before opening so that a missing path gets its own message instead of the one for an
    // undecodable file.
    if (!std::filesystem::exists(path))
        throw BadInput("no such file: " + path);
    std::string why;
    auto input = FfmpegInput::open(path, FfmpegInput::Kind::File, kNeverStop, &why);
    if (!input)
        throw BadInput("not a picture or video: " + why);
    return input;
}

// A picture is read as footage of one frame. Given a video, this takes its first frame.
Frame24 readPicture(const std::string& path)
{
    // The input is a temporary that is gone after this statement, so the frame has to stay usable
    // without it.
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
    // Measuring compares the two pictures position by position, so a size mismatch is refused
    // before anything is sampled.
    if (referenceFrame.width() != currentFrame.width() || referenceFrame.height() != currentFrame.height())
        throw BadInput("pictures of different sizes: " + sizeOf(referenceFrame) + " and " + sizeOf(currentFrame));
    ColumnGrid grid;
    const Reference reference = sampleReference(referenceFrame, grid);
    const Measurement m = measureFrame(currentFrame, reference.picture, reference.mean, grid);
    std::printf("ReferenceMean %.6f\nCurrentMean %.6f\nDiffMean %.6f\n", reference.mean, m.currentMean, m.diffMean);
    std::printf("MeanShift %d\nPercentShift %d\nChangeScore %d\nChangeProduct %d\n", m.measures.MeanShift,
                m.measures.PercentShift, m.measures.ChangeScore, m.measures.ChangeProduct);
}

struct PlotSize {
    int width = 1200;
    int height = 400;
};

// The defaults are repeated in the help text as the numbers in brackets, so change both together.
struct VideoOptions {
    std::string path;
    int samplesPerSecond = 3;
    double warmupSeconds = 6.0;
    int step = 4;
    long maxSamples = 100000;
    std::string maskPath;  // none when empty
    bool lightGuard = false;
    int minChanges = 1;
    std::string plotPath;  // none when empty
    PlotSize plotSize;
};

// The frame the camera shows at a time: the last one due by then.
class FootageClock {
public:
    explicit FootageClock(std::unique_ptr<FfmpegInput> input) : input_(std::move(input)), pending_(read()) {}

    // Moves forward only: frames that came due since the last call are read and dropped until the
    // next one lies in the future. With frames at 0, 0.04 and 0.08 s, asking for 0.05 shows the
    // one at 0.04 and leaves 0.08 pending. Times must not decrease between calls, and the returned
    // pointer holds only until the next call. The result is null while no frame is due yet.
    const Frame24* frameAt(double seconds)
    {
        // The small tolerance lets a frame count as due when its time and the asked time differ
        // only by rounding.
        while (pending_ && pending_->seconds <= seconds + 1e-9) {
            shown_ = std::move(pending_);
            pending_ = read();
        }
        return shown_ ? &shown_->frame->bitmap() : nullptr;
    }
    // When the frame shown last stops being shown, by the footage's rate.
    double shownUntil() const { return shown_ ? shown_->seconds + input_->frameSeconds() : 0; }
    // True once the footage has no frame left to show at this time; ask
    // after frameAt() for the same time.
    bool endedBy(double seconds) const
    {
        // The last frame still lasts for one frame length. If it starts at 9.96 s and lasts 0.04
        // s, the footage has ended at 10 s but not at 9.98 s. Footage without a single frame has
        // ended at any time.
        return !pending_ && (!shown_ || seconds >= shown_->seconds + input_->frameSeconds() - 1e-9);
    }

private:
    std::optional<FfmpegInput::TimedFrame> read() { return input_->next(kNeverStop); }

    // Declared before pending_ because the constructor fills pending_ by reading from this input,
    // and members are initialised in declaration order.
    std::unique_ptr<FfmpegInput> input_;
    std::optional<FfmpegInput::TimedFrame> pending_;
    std::optional<FfmpegInput::TimedFrame> shown_;
};

// A change sample is shaded up to the next sample, so that a run of them is
// one span.
void keepSample(TimelineData& timeline, const TimelineSample& sample, bool change, double interval)
{
    timeline.samples.push_back(sample);
    if (!change)
        return;
    std::vector<TimelineSpan>& spans = timeline.spans;
    // At 3 samples a second, a change at 6.333 s makes a span up to 6.667 s. A change in the next
    // sample starts where that span ends and stretches it to 7 s, while a quiet sample between
    // them leaves a gap and a new span begins. The times come from separate divisions, hence the
    // comparison with a tolerance.
    if (!spans.empty() && std::fabs(spans.back().to - sample.time) < 1e-9)
        spans.back().to = sample.time + interval;
    else
        spans.push_back({sample.time, sample.time + interval});
}

// The painted zones as grey levels; a grey picture decodes as blue = green
// = red, so every level is kept.
GreyPicture readZones(const std::string& path)
{
    const Frame24 painted = readPicture(path);
    // The zones keep the size of the painted picture. Fitting them to the video is left to
    // IgnoreMask, which is given the video's size.
    GreyPicture zones(painted.width(), painted.height());
    for (int y = 0; y < painted.height(); ++y)
        greyRow(painted.scanLine(y), zones.scanLine(y), painted.width());
    return zones;
}

// The monitor's measuring with the options, one sample at a time, on the
// footage's clock.
class Sampler {
public:
    Sampler(const VideoOptions& options, const GreyPicture& zones, const Frame24& first)
        : reference_(sampleReference(first, grid_)), scoreThreshold_(options.step * 3),
          productThreshold_(scoreThreshold_ * 2)
    {
        // Without a mask file the zones have no width and ignored_ stays empty, which
        // changeWithoutZones() takes as nothing to explain.
        if (zones.width() > 0)
            ignored_ = IgnoreMask(zones, first.width(), first.height());
        filter_.guardLight(options.lightGuard);
        filter_.requireChanges(options.minChanges);
    }

    struct Sample {
        ChangeMeasures measures;
        bool change = false;        // what the response takes as a change
        // Views string literals only, so it stays valid however long the sample is kept.
        std::string_view turnedBy;  // the option that made a change quiet, if one did
    };

    // Call once a sample in rising time, since the filter and the settling time carry over from
    // one call to the next. The order inside matters too: the verdict and its explanation need the
    // reference the frame was measured against, so the reference is replaced last.
    Sample measure(const Frame24& frame, double seconds)
    {
        Sample sample;
        const Measurement m = measureFrame(frame, reference_.picture, reference_.mean, grid_, ignored_);
        const ChangeFilter::Verdict v = filter_.judge(m, reference_.picture, reference_.mean, ignored_,
                                                      scoreThreshold_, productThreshold_, seconds >= settledAt_);
        sample.measures = m.measures;
        // The filter is told of quiet samples too, because a quiet one has to break a run of
        // changes. With --min-changes 3, the first two changes in a row are reported as quiet and
        // the third as a change.
        sample.change = filter_.acts(v.change);
        // A quiet verdict is put down to the mask when the same frame, measured over the whole
        // picture, would have been a change. The second measuring happens only for quiet samples
        // with a mask in use.
        if (!v.change && changeWithoutZones(frame))
            sample.turnedBy = "mask";
        else if (v.light)
            sample.turnedBy = "light-guard";
        else if (v.change && !sample.change)
            sample.turnedBy = "min-changes";
        // Sets the time from which judge() is told that the light has settled. With the 2 s the
        // help names, light that began to change at 10 s counts as settled from the first sample
        // at or after 12 s. Dividing by 1000.0 keeps fractions of a second.
        if (v.lightBegan)
            settledAt_ = seconds + kLightSettleMs / 1000.0;
        // The current frame becomes the new reference, and the filter and the settling time start
        // afresh with it. Leaving the old settling time in place would make the next light change
        // count as settled at once.
        if (v.renew) {
            reference_ = sampleReference(frame, grid_);
            filter_.restart();
            settledAt_ = kNotSettling;
        }
        return sample;
    }

    int scoreThreshold() const { return scoreThreshold_; }
    int productThreshold() const { return productThreshold_; }

private:
    bool changeWithoutZones(const Frame24& frame)
    {
        if (ignored_.empty())
            return false;
        const ChangeMeasures m = measureFrame(frame, reference_.picture, reference_.mean, grid_).measures;
        return isChange(m, scoreThreshold_, productThreshold_);
    }

    // The order of these members matters: sampling the first reference uses grid_, and the product
    // threshold is computed from the score threshold. Step 4 gives 12 and 24.
    ColumnGrid grid_;
    Reference reference_;
    IgnoreMask ignored_;
    ChangeFilter filter_;
    int scoreThreshold_;
    int productThreshold_;
    // No sample time reaches infinity, so the settled test is false until a light change sets a
    // real time.
    static constexpr double kNotSettling = std::numeric_limits<double>::infinity();
    double settledAt_ = kNotSettling;
};

// Prints one line a sample; when there is a picture to draw, keeps the samples
// for it too, over the footage from its start until sampling stopped.
TimelineData sampleVideo(const VideoOptions& options)
{
    const GreyPicture zones = options.maskPath.empty() ? GreyPicture{} : readZones(options.maskPath);
    FootageClock footage(openFile(options.path));
    const Frame24* first = footage.frameAt(options.warmupSeconds);
    // The end is tested as well because frameAt() goes on returning the last frame after the
    // footage is over.
    if (!first || footage.endedBy(options.warmupSeconds))
        throw BadInput("the video ends before the warm-up is over: " + options.path);
    // Copied now because the first frame is no longer valid once the clock moves on.
    const int width = first->width();
    const int height = first->height();
    Sampler sampler(options, zones, *first);
    const double interval = 1.0 / options.samplesPerSecond;
    const bool keep = !options.plotPath.empty();
    TimelineData timeline;
    // Starts at 1 because the frame at the end of the warm-up is the reference itself.
    for (long k = 1; k <= options.maxSamples; ++k) {
        // Computed from the sample number rather than by adding intervals, so rounding errors do
        // not pile up over a long video.
        const double seconds = options.warmupSeconds + static_cast<double>(k) / options.samplesPerSecond;
        const Frame24* shown = footage.frameAt(seconds);
        if (footage.endedBy(seconds)) {
            // The footage ran out, so the timeline ends with its last frame instead of a full
            // interval after the last sample.
            timeline.to = footage.shownUntil();
            break;
        }
        // The pointer is not null here: a frame was shown at the warm-up and the clock keeps one
        // from then on. The reference and the mask were made for one size, so a new size cannot be
        // measured.
        if (shown->width() != width || shown->height() != height)
            throw BadInput("the video changes its frame size at " + std::to_string(seconds) + " s");
        const Sampler::Sample sample = sampler.measure(*shown, seconds);
        const ChangeMeasures& m = sample.measures;
        // A string_view need not end in a zero byte, so its length is passed along with it.
        std::printf("%.3f %d %d %s%s%.*s\n", seconds, m.ChangeScore, m.ChangeProduct,
                    sample.change ? "change" : "quiet", sample.turnedBy.empty() ? "" : " ",
                    static_cast<int>(sample.turnedBy.size()), sample.turnedBy.data());
        // Stands as the end of the timeline when the sample limit stops the loop before the
        // footage ends.
        timeline.to = seconds + interval;
        if (keep)
            keepSample(timeline,
                       {seconds, m.ChangeScore, m.ChangeProduct, sampler.scoreThreshold(), sampler.productThreshold()},
                       sample.change, interval);
    }
    return timeline;
}

bool isSvg(const std::string& path)
{
    return path.ends_with(".svg");
}

BadInput cannotWrite(const std::string& path)
{
    return BadInput("cannot write " + path + ": " + std::strerror(errno));
}

void writeFile(const std::string& path, std::string_view bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw cannotWrite(path);
    // A short count means that not all bytes were accepted.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        // The message is built before closing, since fclose() may overwrite errno.
        const BadInput failure = cannotWrite(path);
        std::fclose(file);
        throw failure;
    }
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
    if (std::fclose(file) != 0)
        throw cannotWrite(path);
}

void drawPlot(const VideoOptions& options, const TimelineData& timeline)
{
    const TimelineScene scene = layoutTimeline(timeline, options.plotSize.width, options.plotSize.height);
    // plotPath() let only two endings through, so whatever is not SVG is PNG.
    if (isSvg(options.plotPath)) {
        writeFile(options.plotPath, timelineSvg(scene));
        return;
    }
    // Failures in painting or encoding become BadInput, the type main() reports. One from
    // writeFile() passes through here too and keeps its text.
    try {
        const std::vector<unsigned char> png = encodePng(paintTimeline(scene));
        writeFile(options.plotPath, {reinterpret_cast<const char*>(png.data()), png.size()});
    } catch (const std::runtime_error& failure) {
        throw BadInput(failure.what());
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
    // The whole text must be a number: "12x" uses 2 of 3 characters and is refused. The finite
    // test is needed for "nan", which stod() accepts and which would pass both range comparisons.
    if (used != text.size() || !std::isfinite(value) || value < low || value > high)
        throw BadInput(name + " wants a number from " + std::to_string(static_cast<int>(low)) + " to " +
                       std::to_string(static_cast<int>(high)) + ", not '" + text + "'");
    return value;
}

std::string plotPath(const std::string& text)
{
    if (!text.ends_with(".png") && !isSvg(text))
        throw BadInput("--plot wants a file name ending in .png or .svg, not '" + text + "'");
    return text;
}

PlotSize plotSize(const std::string& text)
{
    PlotSize size;
    int used = 0;
    // Five digits at most keep each number within an int. %n stores how many characters were read
    // and does not add to the count of 2, so "800x600px" is refused with 7 of 9 characters used.
    const bool whole = std::sscanf(text.c_str(), "%5dx%5d%n", &size.width, &size.height, &used) == 2 &&
                       static_cast<std::size_t>(used) == text.size();
    if (!whole || size.width < 200 || size.height < 100 || size.width > 8192 || size.height > 8192)
        throw BadInput("--plot-size wants a size from 200x100 to 8192x8192, not '" + text + "'");
    return size;
}

// The options that take a value; --light-guard takes none and is handled apart. A name added here
// also needs its own branch in parseVideoOptions(), or its value ends up as the step.
constexpr std::string_view kVideoOptions[] = {"--video", "--fps",  "--warmup",      "--step",      "--max-samples",
                                              "--mask",  "--plot", "--plot-size", "--min-changes"};

VideoOptions parseVideoOptions(const std::vector<std::string>& args)
{
    VideoOptions options;
    bool havePath = false;
    bool haveSize = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--light-guard") {
            options.lightGuard = true;
            continue;
        }
        if (std::ranges::find(kVideoOptions, name) == std::end(kVideoOptions))
            throw BadInput("unknown argument: " + name);
        if (i + 1 >= args.size())
            throw BadInput(name + " needs a value");
        // Steps past the value, which is taken as it stands even if it begins with dashes. A
        // repeated option overrides the earlier one.
        const std::string& value = args[++i];
        if (name == "--video") {
            options.path = value;
            havePath = true;
        } else if (name == "--fps") {
            // The range is checked before the fraction is dropped: 2.9 becomes 2 and 0.5 is
            // refused, so the rate is at least 1 and can be divided by.
            options.samplesPerSecond = static_cast<int>(numberOption(name, value, 1, 30));
        } else if (name == "--warmup") {
            options.warmupSeconds = numberOption(name, value, 0, 86400);
        } else if (name == "--max-samples") {
            options.maxSamples = static_cast<long>(numberOption(name, value, 1, 10000000));
        } else if (name == "--mask") {
            options.maskPath = value;
        } else if (name == "--min-changes") {
            options.minChanges = static_cast<int>(numberOption(name, value, 1, 30));
        } else if (name == "--plot") {
            options.plotPath = plotPath(value);
        } else if (name == "--plot-size") {
            options.plotSize = plotSize(value);
            // Remembered separately because a given size may equal the default.
            haveSize = true;
        } else {
            // Only --step is left at this point.
            options.step = static_cast<int>(numberOption(name, value, 1, 20));
        }
    }
    if (!havePath)
        throw BadInput("--video FILE is missing");
    // Tested after the loop so that the two plot options may come in either order.
    if (haveSize && options.plotPath.empty())
        throw BadInput("--plot-size needs --plot FILE");
    return options;
}

void run(const std::vector<std::string>& args)
{
    // Help is given only when asked for alone; next to other arguments, --help is refused as
    // unknown.
    if (args.size() == 1 && args[0] == "--help") {
        std::printf("%s\n\n%s", kUsage, kHelp);
        return;
    }
    // The first argument decides the mode, so a picture whose name begins with two dashes needs a
    // path such as ./ before it.
    if (!args.empty() && args[0].starts_with("--")) {
        const VideoOptions options = parseVideoOptions(args);
        const TimelineData timeline = sampleVideo(options);
        // The plot is drawn after sampling, so the lines are already printed if drawing fails.
        if (!options.plotPath.empty())
            drawPlot(options, timeline);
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
        // Goes to stderr so that the measures on stdout can be redirected without it.
        std::fprintf(stderr, "varnok-detect: %s\n", problem.what());
        return kBadInput;
    }
    return 0;
}
