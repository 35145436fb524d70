#pragma once

#include "alert/ProgramStarter.h"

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
    virtual std::optional<std::string> tell(const std::vector<std::string>& event) = 0;
};

// Starts `program`; with none set, tells nobody.
class ProgramEventHook : public EventHook {
public:
    ProgramEventHook(ProgramStarter& starter, std::string program);
    std::optional<std::string> tell(const std::vector<std::string>& event) override;
    void setProgram(std::string program) { program_ = std::move(program); }
    const std::string& program() const { return program_; }

private:
    ProgramStarter& starter_;
    std::string program_;
};

}  // namespace varnok
