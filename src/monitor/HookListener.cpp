/*
 * Registers with the form for its own lifetime and hands each event's words to the hook.
 */
#include "monitor/HookListener.h"

#include "monitor/LogMessages.h"

namespace varnok {

HookListener::HookListener(TForm1& form, EventHook& hook) : form_(form), hook_(hook)
{
    form_.addListener(*this);
}

HookListener::~HookListener()
{
    form_.removeListener(*this);
}

void HookListener::eventHappened(const MonitorEvent& event, const EventPicture&)
{
    const std::optional<StartFailure> failure = hook_.tell(eventWords(event));
    if (failure && !failureLogged_)
        form_.log(logtext::eventHookFailed(*failure));
    // Failing, failing, starting, failing logs the first and the fourth: a start clears the flag.
    failureLogged_ = failure.has_value();
}

}  // namespace varnok
