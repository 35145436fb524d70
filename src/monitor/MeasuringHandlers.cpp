/*
 * Measures a camera frame against the reference at each Timer2 tick and shows the scores. The
 * frame is judged first, then the results go to the state and the picture holders, and Timer3 is
 * enabled last, when they are all in place. The track bars set the rate and the thresholds.
 */
#include "detect/MeasuringStep.h"
#include "monitor/TForm1.h"
#include "monitor/WindowTexts.h"

#include <utility>

namespace varnok {

void TForm1::Timer2Timer()
{
    Timer1.setEnabled(false);
    GrabFrame(Image2, true);
    const Frame24& frame = std::get<Frame24>(Image2.picture);
    const GreyPicture* reference = std::get_if<GreyPicture>(&Image1.picture);
    if (!reference || reference->width() != frame.width() || reference->height() != frame.height()) {
        // The camera's format changed since the reference: measure nothing and
        // sample a new reference of the new size after the warm-up period.
        Timer2.setEnabled(false);
        Timer1.setEnabled(true);
        return;
    }
    const IgnoreMask& ignored = ignoreMaskFor(frame.width(), frame.height());
    Measurement m = measureFrame(frame, *reference, state.ReferenceMean, state.GreyGrid, ignored);
    judgeMeasurement(m, *reference, ignored, frame);
    // frame refers into Image2, whose picture is replaced next, so judging and this copy must come
    // before.
    measuredFrame_ = frame;
    Image2.picture = std::move(m.current);
    Image3.picture = std::move(m.difference);
    state.MeanShift = m.measures.MeanShift;
    state.PercentShift = m.measures.PercentShift;
    state.ChangeScore = m.measures.ChangeScore;
    state.ChangeProduct = m.measures.ChangeProduct;
    Edit5.setText(std::to_string(state.ChangeScore));
    Edit6.setText(std::to_string(state.ChangeProduct));
    Timer3.setEnabled(true);
}

void TForm1::TrackBar2Change()
{
    state.DetectFps = TrackBar2.position();
    // Whole milliseconds: 3 a second gives 333, 30 gives 33. The bar starts at 1, which keeps the
    // divisor from being zero.
    Timer2.setInterval(1000 / state.DetectFps);
    showDetectRate();
}

void TForm1::TrackBar3Change()
{
    applyThresholds();
}

void TForm1::showDetectRate()
{
    Label11.setCaption(rateText(state.DetectFps));
    Label17.setCaption(Label11.caption());
}

void TForm1::applyThresholds()
{
    // Position 4 gives 12 for the score and 24 for the product.
    state.ScoreThreshold = TrackBar3.position() * 3;
    state.ProductThreshold = state.ScoreThreshold * 2;
    Label1.setCaption(thresholdText(state.ScoreThreshold, state.ProductThreshold));
    Edit9.setText(Label1.caption());
}

}  // namespace varnok
