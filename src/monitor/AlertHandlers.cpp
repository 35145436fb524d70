#include "alert/AlertCommand.h"
#include "events/EventTimes.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

namespace varnok {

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

// A hook that cannot be started is said once, until it starts again. A
// change is an alert, and cools down; files, and the camera going and coming
// back, are always told, so that the last word on the camera is the truth.
void TForm1::tellEvent(std::string_view event, std::string_view stamp, const std::string& file)
{
    indexEvent(event, file);
    if (event == "change" && !alertAllowed("change"))
        return;
    tellBus(event, stamp, file);
    if (!services_.eventHook)
        return;
    std::vector<std::string> words{std::string(event), std::string(stamp)};
    if (!file.empty())
        words.push_back(file);
    const std::optional<StartFailure> failure = services_.eventHook->tell(words);
    if (failure && !hookFailureLogged_)
        log(logtext::eventHookFailed(*failure));
    hookFailureLogged_ = failure.has_value();
}

}  // namespace varnok
