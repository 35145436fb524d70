#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnok {

// Starts programs without a shell and without waiting for them, standard
// input, output and error on /dev/null. One thread looks after every child
// and collects it when it ends, however long it runs: no thread blocks on
// one child, and none is left a zombie.
class ProgramStarter {
public:
    ProgramStarter();
    // Children still running go on by themselves.
    ~ProgramStarter();
    ProgramStarter(const ProgramStarter&) = delete;
    ProgramStarter& operator=(const ProgramStarter&) = delete;

    // Starts argv[0], looked up on PATH, with the arguments as they are.
    // Says, naming the program, why it cannot be started
    // ("net: No such file or directory").
    std::optional<std::string> start(const std::vector<std::string>& argv);
    // Children started that have not ended yet.
    std::size_t running() const;

private:
    void collect();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<pid_t> children_;
    bool stopping_ = false;
    std::thread collector_;  // last: started once the rest exists
};

}  // namespace varnok
