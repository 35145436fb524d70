#pragma once

#include "alert/AlertCommand.h"
#include "alert/ProgramStarter.h"

#include <optional>
#include <string>

namespace varnok {

// Starts messenger commands. A start is never waited for; what the
// messenger does with the message is not known. Called on the window's
// thread; the starter looks after the messenger once it runs.
class Messenger {
public:
    virtual ~Messenger() = default;
    // Says, naming the program, why the command could not be started.
    virtual std::optional<StartFailure> start(const AlertCommand& command) = 0;
};

// Runs the command with `program` (the messenger "net" unless another is
// chosen) in place of its first word.
class SpawnMessenger : public Messenger {
public:
    explicit SpawnMessenger(ProgramStarter& starter, std::string program = "net");
    std::optional<StartFailure> start(const AlertCommand& command) override;
    void setProgram(std::string program) { program_ = std::move(program); }
    const std::string& program() const { return program_; }

private:
    ProgramStarter& starter_;
    std::string program_;
};

}  // namespace varnok
