#include "alert/ProgramStarter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>

extern char** environ;

namespace varnok {
namespace {

// How often ended children are looked for while some run.
constexpr auto kCollectEvery = std::chrono::milliseconds(200);

}  // namespace

ProgramStarter::ProgramStarter() : collector_([this] { collect(); }) {}

ProgramStarter::~ProgramStarter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    collector_.join();
}

std::optional<std::string> ProgramStarter::start(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return std::string("no program");
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, pointers[0], &files, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0)
        return argv[0] + ": " + std::strerror(failed);
    {
        std::lock_guard lock(mutex_);
        children_.push_back(child);
    }
    changed_.notify_all();
    return std::nullopt;
}

std::size_t ProgramStarter::running() const
{
    std::lock_guard lock(mutex_);
    return children_.size();
}

void ProgramStarter::collect()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (children_.empty()) {
            changed_.wait(lock, [this] { return stopping_ || !children_.empty(); });
            continue;
        }
        std::erase_if(children_, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
        changed_.wait_for(lock, kCollectEvery, [this] { return stopping_; });
    }
}

}  // namespace varnok
