#include "OpenCvStep.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace varnok::bench {
namespace {

// The frame's bytes as they lie, rows from the bottom: the same work as
// the upright picture.
cv::Mat wrap(const Frame24& frame)
{
    return cv::Mat(frame.height(), frame.width(), CV_8UC3, const_cast<std::uint8_t*>(frame.bits().data()),
                   static_cast<std::size_t>(frame.stride()));
}

}  // namespace

struct OpenCvStep::Buffers {
    cv::Mat reference;
    cv::Mat grid{640, 480, CV_32S, cv::Scalar(0)};  // one row per column of the picture
    cv::Mat shown;  // the difference in 24 bits, kept as the tick keeps it
};

OpenCvStep::OpenCvStep(const Frame24& quiet) : buffers_(std::make_unique<Buffers>())
{
    cv::setNumThreads(1);
    cv::Mat grey;
    cv::cvtColor(wrap(quiet), grey, cv::COLOR_BGR2GRAY);
    cv::blur(grey, buffers_->reference, {3, 3}, {-1, -1}, cv::BORDER_REPLICATE);
}

OpenCvStep::~OpenCvStep() = default;

OpenCvStep::Means OpenCvStep::measure(const Frame24& frame)
{
    cv::Mat grey;
    cv::cvtColor(wrap(frame), grey, cv::COLOR_BGR2GRAY);
    const cv::Rect fits(0, 0, std::min(grey.cols, buffers_->grid.rows), std::min(grey.rows, buffers_->grid.cols));
    cv::Mat columns;
    cv::transpose(grey(fits), columns);
    columns.convertTo(buffers_->grid(cv::Rect(0, 0, fits.height, fits.width)), CV_32S);
    cv::Mat current;
    cv::blur(grey, current, {3, 3}, {-1, -1}, cv::BORDER_REPLICATE);
    const double currentMean = cv::mean(current)[0];
    cv::Mat difference;
    cv::absdiff(current, buffers_->reference, difference);
    const double differenceMean = cv::mean(difference)[0];
    cv::cvtColor(difference, buffers_->shown, cv::COLOR_GRAY2BGR);
    return {currentMean, differenceMean};
}

}  // namespace varnok::bench
