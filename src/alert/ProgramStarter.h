#pragma once

#include "alert/ProgramNotes.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnok {

// Starts programs without a shell and without waiting for them, standard
// input, output and error on /dev/null, each in a process group of its own
// so that a stop reaches whatever it started in turn. One thread of the
// starter's own looks after every child: it collects it when it ends, and a
// child still running after the run limit gets SIGTERM, then SIGKILL after
// the grace if it is still there, with a note. No other thread ever waits on
// a child, and none is left a zombie.
//
// Threads: start() and running() may be called from any thread; `ended`
// callbacks and notes come from the starter's thread, which owns the
// children. The notes belong to the starter; their reader takes them on its
// own thread.
class ProgramStarter {
public:
    static constexpr std::chrono::milliseconds kRunLimit{60000};
    static constexpr std::chrono::milliseconds kKillGrace{5000};

    explicit ProgramStarter(std::chrono::milliseconds runLimit = kRunLimit,
                            std::chrono::milliseconds killGrace = kKillGrace);
    // Children still running go on by themselves, no longer timed.
    ~ProgramStarter();
    ProgramStarter(const ProgramStarter&) = delete;
    ProgramStarter& operator=(const ProgramStarter&) = delete;

    // Starts argv[0], looked up on PATH, with the arguments as they are.
    // `ended`, if any, is called on the starter's thread once the child has
    // ended and been collected. Says, naming the program, why it cannot be
    // started.
    std::optional<StartFailure> start(const std::vector<std::string>& argv, std::function<void()> ended = {});
    // Children started that have not ended yet.
    std::size_t running() const;
    ProgramNotes& notes() { return notes_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Child {
        pid_t pid;
        std::string program;
        Clock::time_point started;
        bool stopAsked = false;
        std::function<void()> ended;
    };

    void collect();
    // Takes the ended children out of the list.
    std::vector<Child> reap();
    void stopOverdue(Clock::time_point now);

    const std::chrono::milliseconds runLimit_;
    const std::chrono::milliseconds killGrace_;
    ProgramNotes notes_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Child> children_;
    bool stopping_ = false;
    std::thread collector_;  // last: started once the rest exists
};

}  // namespace varnok
