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

}  // namespace varnok
