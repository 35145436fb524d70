#include "alert/AlertCommand.h"
#include "events/EventTimes.h"
#include "events/Thumbnail.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

#include <algorithm>

namespace varnok {
namespace {

// The events whose file has only begun.
bool beginsRecording(std::string_view event)
{
    return event == "clip-start" || event == "recording-start";
}

}  // namespace

// While messages are on, the alert host and text are locked in.
void TForm1::CheckBox1Click()
{
    const bool on = CheckBox1.checked();
    Edit1.setEnabled(!on);
    Edit2.setEnabled(!on);
    log(on ? logtext::kMessagesOn : logtext::kMessagesOff);
}

void TForm1::SendWarningMessage()
{
    if (!alertAllowed("warning-message"))
        return;
    reportMessengerFailure(services_.messenger.start(warningAlert(Edit1.text(), Edit2.text())));
}

void TForm1::SendRecordingEndMessage()
{
    if (!alertAllowed("recording-end-message"))
        return;
    reportMessengerFailure(services_.messenger.start(recordingEndAlert(Edit1.text())));
}

// A warning that could not go out is not passed over in silence.
void TForm1::reportMessengerFailure(const std::optional<StartFailure>& failure)
{
    if (failure)
        log(logtext::messengerFailed(*failure));
}

void TForm1::logProgramNotes()
{
    for (const ProgramNote& note : services_.programNotes->take())
        log(logtext::programNote(note));
}

bool TForm1::alertAllowed(const std::string& kind)
{
    return cooldown_.allows(kind, localSeconds(services_.clock.localNow()));
}

void TForm1::addListener(EventListener& listener)
{
    listeners_.push_back(&listener);
}

void TForm1::removeListener(EventListener& listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

// A change is an alert, and cools down; files, and the camera going and
// coming back, are always told, so that the last word on the camera is the
// truth.
void TForm1::tellEvent(std::string_view event, std::string_view stamp, const std::string& file)
{
    indexEvent(event, file);
    if (event == "change" && !alertAllowed("change"))
        return;
    const MonitorEvent told{std::string(event),   std::string(stamp),    file, state.ChangeScore, state.ChangeProduct,
                            state.ScoreThreshold, state.ProductThreshold};
    const EventPicture picture = beginsRecording(event) ? eventPicture() : EventPicture{};
    // A listener may leave the list while it is told.
    for (EventListener* listener : std::vector<EventListener*>(listeners_))
        listener->eventHappened(told, picture);
}

// The picture that started a recording, as a thumbnail, since its file is
// not complete yet; made once, for the first listener that asks.
EventPicture TForm1::eventPicture() const
{
    if (measuredFrame_.width() <= 0)
        return {};
    return [frame = &measuredFrame_, made = std::make_shared<JpegBytes>()] {
        if (!*made)
            *made = std::make_shared<const std::vector<std::uint8_t>>(thumbnailJpeg(*frame));
        return *made;
    };
}

}  // namespace varnok
