#pragma once

#include "alert/EventHook.h"
#include "alert/EventListener.h"
#include "monitor/TForm1.h"

namespace varnok {

// The user's event hook among the form's listeners, from its making to its
// end: given every event's words. A hook that cannot be started is said in
// the form's log once, until it starts again.
//
// Threads: the window's. The form and the hook outlive it.
class HookListener : public EventListener {
public:
    HookListener(TForm1& form, EventHook& hook);
    ~HookListener() override;
    HookListener(const HookListener&) = delete;
    HookListener& operator=(const HookListener&) = delete;

    void eventHappened(const MonitorEvent& event, const EventPicture& picture) override;

private:
    TForm1& form_;
    EventHook& hook_;
    bool failureLogged_ = false;
};

}  // namespace varnok
