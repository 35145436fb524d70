#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varnok::test {

// A process's state letter from /proc ('Z' for a zombie), 0 when it is gone.
inline char processState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // pid (comm) state ppid ...
    const auto close = line.rfind(')');
    char state = 0;
    return close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c", &state) == 1 ? state : 0;
}

// The children of this process, from /proc: pid and state ('Z' for a zombie).
inline std::vector<std::pair<pid_t, char>> childrenOfThisProcess()
{
    std::vector<std::pair<pid_t, char>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto close = line.rfind(')');
        char state = 0;
        int parent = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == getpid())
            children.emplace_back(std::stoi(entry.path().filename().string()), state);
    }
    return children;
}

inline int zombieChildren()
{
    int zombies = 0;
    for (const auto& [pid, state] : childrenOfThisProcess())
        zombies += state == 'Z';
    return zombies;
}

// The children of this process that still run, by pid.
inline std::vector<pid_t> runningChildren()
{
    std::vector<pid_t> children;
    for (const auto& [pid, state] : childrenOfThisProcess())
        if (state != 'Z')
            children.push_back(pid);
    return children;
}

// The threads of this process.
inline std::size_t threads()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A /bin/sh script at `path`, executable by its owner.
inline void writeScript(const std::filesystem::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace varnok::test
