#include "alert/EventHook.h"

namespace varnok {

ProgramEventHook::ProgramEventHook(ProgramStarter& starter, std::string program)
    : starter_(starter), program_(std::move(program))
{
}

std::optional<std::string> ProgramEventHook::tell(const std::vector<std::string>& event)
{
    if (program_.empty())
        return std::nullopt;
    std::vector<std::string> arguments{program_};
    arguments.insert(arguments.end(), event.begin(), event.end());
    return starter_.start(arguments);
}

}  // namespace varnok
