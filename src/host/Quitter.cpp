/*
 * Runs the steps of quitting in a fixed order, at most once.
 */
#include "host/Quitter.h"

#include "monitor/LogMessages.h"

#include <QCoreApplication>

#include <string.h>

namespace varnok {

void Quitter::request(std::string_view why)
{
    if (requested_)
        return;
    // Set before the steps run, so a request made from within one returns at once.
    requested_ = true;
    form_.log(logtext::programEnding(why));
    form_.endRecordingsForQuit();
    if (lastWords)
        lastWords();
    if (closeAll_)
        closeAll_();
    QCoreApplication::exit(0);
}

std::string signalReason(int signal)
{
    const char* name = sigabbrev_np(signal);
    return "收到訊號 SIG" + std::string(name ? name : std::to_string(signal));
}

}  // namespace varnok
