#include "alert/Messenger.h"

namespace varnok {

SpawnMessenger::SpawnMessenger(ProgramStarter& starter, std::string program)
    : starter_(starter), program_(std::move(program))
{
}

std::optional<std::string> SpawnMessenger::start(const AlertCommand& command)
{
    std::vector<std::string> arguments = command.arguments();
    arguments[0] = program_;
    if (std::optional<std::string> failure = starter_.start(arguments))
        return program_ + ": " + *failure;
    return std::nullopt;
}

}  // namespace varnok
