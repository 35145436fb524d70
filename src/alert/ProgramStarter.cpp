/*
 * Starts programs and looks after them from one thread. start spawns the child and adds it to
 * children_, which wakes collect if it was idle. While children are listed, collect goes round
 * about every 200 ms: it reaps the ended ones, signals the overdue ones, then runs the callbacks
 * of those it reaped. The mutex guards the list and the stop flag, and is let go for the
 * callbacks.
 */
#include "alert/ProgramStarter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace varnok {
namespace {

// How often ended children and overdue ones are looked for while some run.
constexpr auto kCollectEvery = std::chrono::milliseconds(200);

// The spawn's settings: quiet standard files and a process group of its own.
class SpawnSettings {
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&files_);
        posix_spawn_file_actions_addopen(&files_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files_, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
        // With group 0 the child leads a new group whose id is its own pid; stopOverdue relies on
        // this when it signals the negative pid.
        posix_spawnattr_setpgroup(&attributes_, 0);
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&files_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // The child's pid, or the errno.
    int spawn(pid_t& child, std::vector<char*>& argv) const
    {
        return posix_spawnp(&child, argv[0], &files_, &attributes_, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t files_;
    posix_spawnattr_t attributes_;
};

}  // namespace

ProgramStarter::ProgramStarter(std::chrono::milliseconds runLimit, std::chrono::milliseconds killGrace)
    : runLimit_(runLimit), killGrace_(killGrace), collector_([this] { collect(); })
{
}

ProgramStarter::~ProgramStarter()
{
    {
        // Set under the lock, so the collector cannot miss it between its test and its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    collector_.join();
}

std::optional<StartFailure> ProgramStarter::start(const std::vector<std::string>& argv, std::function<void()> ended)
{
    if (argv.empty() || argv[0].empty())
        return StartFailure{"", ENOENT};
    // posix_spawnp wants writable pointers, so they point into this copy, which must not change
    // until the spawn is done.
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    pid_t child = 0;
    if (const int failed = SpawnSettings().spawn(child, pointers); failed != 0)
        return StartFailure{argv[0], failed};
    {
        // The child may have ended already; the next reap still finds it.
        std::lock_guard lock(mutex_);
        children_.push_back({child, argv[0], Clock::now(), false, std::move(ended)});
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
        // Reaped first, so that stopOverdue signals no pid already given back to the system.
        std::vector<Child> ended = reap();
        stopOverdue(Clock::now());
        // Callbacks may start programs again: not under the lock.
        lock.unlock();
        for (Child& child : ended)
            if (child.ended)
                child.ended();
        lock.lock();
        // A new child does not cut this wait short; its first check comes with the next round.
        changed_.wait_for(lock, kCollectEvery, [this] { return stopping_; });
    }
}

std::vector<ProgramStarter::Child> ProgramStarter::reap()
{
    // waitpid gives 0 for a child still running; its pid, or -1 on an error, moves it to the ended
    // ones.
    const auto gone = std::stable_partition(children_.begin(), children_.end(),
                                            [](const Child& child) { return waitpid(child.pid, nullptr, WNOHANG) == 0; });
    std::vector<Child> ended(std::make_move_iterator(gone), std::make_move_iterator(children_.end()));
    children_.erase(gone, children_.end());
    return ended;
}

// The leader is not collected yet, so its pid still names its group.
void ProgramStarter::stopOverdue(Clock::time_point now)
{
    for (Child& child : children_) {
        if (now - child.started < runLimit_)
            continue;
        // With the default limits SIGTERM goes out in the first round from 60 s on, SIGKILL from
        // 65 s on, again each round until the child is reaped.
        if (!child.stopAsked) {
            child.stopAsked = true;
            kill(-child.pid, SIGTERM);
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(runLimit_).count();
            notes_.add({ProgramNote::Kind::TookTooLong, child.program, static_cast<int>(seconds)});
        } else if (now - child.started >= runLimit_ + killGrace_) {
            kill(-child.pid, SIGKILL);
        }
    }
}

}  // namespace varnok
