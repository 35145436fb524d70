#pragma once

#include "alert/ProgramStarter.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// Tells an outside program what the monitor saw or did, so that a user can
// send it on (a phone notification, a mail, an upload): the program is
// started with the event's words as arguments, "clip-end", the event's
// stamp, and the file, if any.
class EventHook {
public:
    virtual ~EventHook() = default;
    // Says, naming the program, why it could not be started.
    virtual std::optional<StartFailure> tell(const std::vector<std::string>& event) = 0;
};

// Starts `program`; with none set, tells nobody. A hook that is slow or
// hangs cannot pile up processes: at most kMostRunning run at once, the
// kMostWaiting newest events beyond wait for one of them to end (older ones
// are left out, with one note a backlog), and the starter stops any that
// runs too long. Events still waiting when the hook is destroyed are started
// then, so that the end of a file is not lost with the program's end.
//
// Threads: tell(), setProgram() and the destructor on the window's thread;
// waiting events are started from the starter's thread as running ones end.
class ProgramEventHook : public EventHook {
public:
    static constexpr std::size_t kMostRunning = 4;
    static constexpr std::size_t kMostWaiting = 16;

    ProgramEventHook(ProgramStarter& starter, std::string program);
    ~ProgramEventHook() override;
    ProgramEventHook(const ProgramEventHook&) = delete;
    ProgramEventHook& operator=(const ProgramEventHook&) = delete;

    std::optional<StartFailure> tell(const std::vector<std::string>& event) override;
    void setProgram(std::string program) { program_ = std::move(program); }
    const std::string& program() const { return program_; }

private:
    class Queue;

    std::string program_;
    // Shared with the end callbacks of running hooks, which may outlive this.
    std::shared_ptr<Queue> queue_;
};

}  // namespace varnok
