#include "controls/NumberText.h"
#include "controls/TimeFormat.h"
#include "events/EventTimes.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"
#include "monitor/WindowTexts.h"
#include "record/EventFile.h"
#include "record/JpegWriter.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

#include <utility>

namespace varnok {
namespace {

constexpr int kSnapshotQuality = 90;

// The snapshot interval in Edit7: a decimal number of milliseconds,
// truncated. Negative numbers stand for intervals of weeks, as they did when
// taken as unsigned 32-bit values: the timer then never elapses in practice.
int snapshotInterval(const std::string& text)
{
    const double whole = std::trunc(decimalNumber(text));
    if (whole < 0 || whole > INT_MAX)
        return INT_MAX;
    return static_cast<int>(whole);
}

// Intervals that never elapse in practice (0, and the weeks of a negative
// number) take no snapshot at all.
bool elapses(int interval)
{
    return interval > 0 && interval < INT_MAX;
}

// A picture is due when none was taken within the interval; a clock set
// back makes one due rather than none for as long.
bool due(std::optional<std::int64_t> lastMs, std::int64_t nowMs, int interval)
{
    return !lastMs || nowMs < *lastMs || nowMs - *lastMs >= interval;
}

}  // namespace

void TForm1::CheckBox3Click()
{
    applyPreRoll();
    if (CheckBox3.checked()) {
        log(logtext::snapshotModeOn(Edit7.text()));
        CheckBox5.setEnabled(false);
        Edit7.setEnabled(false);
    } else if (CheckBox4.checked()) {
        CheckBox5.setEnabled(false);
    } else {
        CheckBox5.setEnabled(true);
        Edit7.setEnabled(true);
        log(logtext::kSnapshotModeOff);
    }
}

// The first picture of a series comes with the change that starts it, not
// an interval later: a quiet measurement in the middle of someone walking
// through stops the series, and the timer's first elapse would wait a whole
// interval again at every change after it. Pictures stay an interval apart.
void TForm1::startSnapshots()
{
    if (!diskHasRoom())
        return;
    const int interval = snapshotInterval(Edit7.text());
    const bool starting = !Timer6.enabled();
    Timer6.setInterval(interval);
    Timer6.setEnabled(true);
    if (starting && elapses(interval) && due(lastSeriesShotMs_, nowMs(), interval))
        takeSeriesSnapshot();
}

void TForm1::Timer6Timer()
{
    if (state.Capturing == 0) {
        // Stopping capture leaves the series timed; it ends here, once.
        Timer6.setEnabled(false);
        log(logtext::kSnapshotsEndedWithCapture);
        return;
    }
    if (!diskHasRoom()) {
        Timer6.setEnabled(false);
        return;
    }
    takeSeriesSnapshot();
}

void TForm1::takeSeriesSnapshot()
{
    state.RecordArmed = 0;
    lastSeriesShotMs_ = nowMs();
    takeSnapshot();
}

std::int64_t TForm1::nowMs() const
{
    return std::llround(localSeconds(services_.clock.localNow()) * 1000);
}

void TForm1::takeSnapshot()
{
    const std::string stamp = eventStamp(services_.clock.localNow());
    Label9.setCaption(stamp);
    log(logtext::eventStarted(stamp));
    GrabFrame(Image4, false);
    const std::string path = eventFilePath(state.SavePath, services_.defaultSaveFolder, stamp, ".jpg");
    try {
        const auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(
            encodeJpeg(std::get<Frame24>(Image4.picture), kSnapshotQuality));
        writeNewFile(path, *jpeg);
        snapshotFailureShown_ = false;
        tellEvent("snapshot", stamp, path);
        if (bus_)
            bus_->publishSnapshot(jpeg);
        sweepOldFiles();
    } catch (const FileWriteError& error) {
        // Shown once, logged every time: a box a second helps no one. The
        // box is the error runner's, which logs it too and never stacks one
        // on another.
        if (!std::exchange(snapshotFailureShown_, true))
            throw;
        log(error.what());
    }
}

bool TForm1::diskHasRoom(std::uint64_t bytes)
{
    if (roomLeft(bytes))
        return true;
    // Every measurement that sees a change asks again: a line each would
    // bury the log.
    reserveRefusals_.happened();
    return false;
}

bool TForm1::roomLeft(std::uint64_t bytes)
{
    return roomFor(saveFolder(), services_.diskReserve, bytes) || freeRoomFor(bytes);
}

}  // namespace varnok
