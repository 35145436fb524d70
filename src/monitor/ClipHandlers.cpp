#include "controls/NumberText.h"
#include "controls/TimeFormat.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"
#include "record/EventFile.h"
#include "record/TMyAVI.h"

#include <climits>
#include <stdexcept>

namespace varnok {
namespace {

constexpr std::int32_t kClipFramesPerSecond = 10;

// The index of the last frame of a clip of Edit3 seconds: seconds x 10.
std::int32_t lastClipFrame(const std::string& edit3)
{
    const std::int32_t seconds = wholeNumber(edit3);
    if (seconds > INT32_MAX / kClipFramesPerSecond || seconds < INT32_MIN / kClipFramesPerSecond)
        throw std::out_of_range("最大紀錄時間 " + edit3 + " 秒太長");
    return seconds * kClipFramesPerSecond;
}

}  // namespace

void TForm1::CheckBox4Click()
{
    if (CheckBox3.checked()) {
        CheckBox5.setEnabled(false);
    } else if (CheckBox4.checked()) {
        CheckBox5.setEnabled(false);
        log(logtext::frameSequenceModeOn(wholeNumber(Edit3.text())));
    } else {
        CheckBox5.setEnabled(true);
        log(logtext::kFrameSequenceModeOff);
    }
}

void TForm1::recordFrameSequence()
{
    if (!diskHasRoom())
        return;
    TMyAVI avi(services_.dialogs);
    const std::string stamp = eventStamp(services_.clock.localNow());
    Label9.setCaption(stamp);
    avi.Rate = kClipFramesPerSecond;
    avi.Width = state.VideoFormat.bmiHeader.biWidth;
    avi.Height = state.VideoFormat.bmiHeader.biHeight;
    log(logtext::eventStarted(stamp));
    avi.OpenAVIFile(eventFilePath(state.SavePath, services_.defaultSaveFolder, stamp, ".avi"), TMyAVI::kCreate);
    try {
        const std::int32_t last = lastClipFrame(Edit3.text());
        for (std::int32_t frame = 0; frame <= last; ++frame) {
            GrabFrame(Image5, true);
            if (!diskHasRoom(avi.FrameFormat.biSizeImage))
                break;  // a short clip, closed whole
            avi.WriteFrame(std::get<Frame24>(Image5.picture));
        }
        avi.Finish();
    } catch (const ClipFrameSizeChanged&) {
        avi.Finish();
        avi.DiscardIfEmpty();
        log(logtext::kClipEndedBySizeChange);
    } catch (...) {
        // The clip stays playable up to its last whole frame; one without a
        // frame is not worth keeping.
        avi.DiscardIfEmpty();
        throw;
    }
}

}  // namespace varnok
