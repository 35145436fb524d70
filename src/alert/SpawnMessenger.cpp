#include "alert/Messenger.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <thread>

extern char** environ;

namespace varnok {

void SpawnMessenger::start(const AlertCommand& command)
{
    std::vector<std::string> arguments = command.arguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (started != 0)
        return;
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace varnok
