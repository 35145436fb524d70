#include "monitor/TForm1.h"

namespace varnok {

// Whoever ends the program (its window, the notification area, log-out) is
// not kept waiting for a recording's remaining seconds: each is cut short,
// whole and playable, and its end event goes out as after any recording.
void TForm1::endRecordingsForQuit()
{
    quitting_ = true;
    monitoringEnded();
    unattendedStart_->stop();
    startRetry_->stop();
    runner_.runToFallback([this] {
        if (clip_)
            cutClipForQuit();
    });
    runner_.runToFallback([this] {
        if (Timer5.enabled())
            Timer5Timer();
    });
}

}  // namespace varnok
