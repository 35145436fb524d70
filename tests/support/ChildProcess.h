/*
 * Runs a program through posix_spawnp, sends its output and errors to two files, and follows it by
 * polling waitpid. The constructor builds the arguments and environment and spawns at once; a
 * failed spawn shows only in started(). The wait status is kept when ended() first collects it,
 * and later calls and the destructor go by that copy, so a collected child is neither waited for
 * nor killed again.
 */
#pragma once

#include "support/Command.h"
#include "support/Eventually.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace varnok::test {

// A program run beside the test with more environment variables, its output
// and errors going to files; killed when the test ends without it ending.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::filesystem::path& outputs)
        : out_(outputs.string() + ".out"), err_(outputs.string() + ".err")
    {
        // A NAME without a value is left out of the inherited environment.
        std::vector<std::string> env;
        std::vector<std::string> leftOut;
        // With {"A=1", "HOME"}, A=1 goes into the child's environment and HOME is only a name to
        // drop from the inherited one.
        for (const std::string& variable : environment)
            (variable.find('=') == std::string::npos ? leftOut : env).push_back(variable);
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view inherited(*variable);
            // An entry without '=' counts whole as its name, since substr takes npos as "to the
            // end".
            const std::string_view name = inherited.substr(0, inherited.find('='));
            if (std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end())
                env.emplace_back(*variable);  // the first of a name wins
        }
        std::vector<std::string> args = argv;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The pointer arrays are temporaries that last until the call returns; the strings they
        // point into are the local copies above.
        if (posix_spawnp(&pid_, args[0].c_str(), &files, nullptr, pointers(args).data(), pointers(env).data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
    }
    ~ChildProcess()
    {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            // Collects the killed child, which would otherwise stay a zombie of the test program.
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const { ::kill(pid_, number); }
    // The wait status once it ended; nothing while it runs.
    std::optional<int> ended()
    {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs, which leaves the status empty.
        if (!status_ && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return status_;
    }
    std::optional<int> endedWithin(std::chrono::milliseconds limit)
    {
        // The result can be ignored, because the call below gives the status, or nothing when the
        // limit passed.
        eventually([this] { return ended().has_value(); }, limit);
        return ended();
    }
    std::string output() const { return fileText(out_); }
    std::string errors() const { return fileText(err_); }

private:
    static std::vector<char*> pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> result;
        for (std::string& s : strings)
            result.push_back(s.data());
        // The spawn call finds the end of either list by this null pointer.
        result.push_back(nullptr);
        return result;
    }

    std::string out_;
    std::string err_;
    pid_t pid_ = 0;
    std::optional<int> status_;
};

}  // namespace varnok::test
