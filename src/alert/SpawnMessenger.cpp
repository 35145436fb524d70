/*
 * Runs program_ with an alert command's arguments, replacing the first, so arguments() must give
 * at least one.
 */
#include "alert/Messenger.h"

namespace varnok {

SpawnMessenger::SpawnMessenger(ProgramStarter& starter, std::string program)
    : starter_(starter), program_(std::move(program))
{
}

std::optional<StartFailure> SpawnMessenger::start(const AlertCommand& command)
{
    std::vector<std::string> arguments = command.arguments();
    arguments[0] = program_;
    return starter_.start(arguments);
}

}  // namespace varnok
