#include "alert/AlertCommand.h"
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
    services_.messenger.start(warningAlert(Edit1.text(), Edit2.text()));
}

void TForm1::SendRecordingEndMessage()
{
    services_.messenger.start(recordingEndAlert(Edit1.text()));
}

}  // namespace varnok
