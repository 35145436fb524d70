/*
 * Runs a program for each event told, holding events back while kMostRunning are running. tell
 * puts the program before the event's words and hands them to the queue, which starts them or lets
 * them wait. When a program ends, the starter's callback frees its slot and starts what waits,
 * oldest first. The mutex guards the count and the backlog, which tell and the starter's thread
 * share.
 */
#include "alert/EventHook.h"

#include <deque>
#include <mutex>

namespace varnok {

// The hooks running and the events waiting for one of them to end.
class ProgramEventHook::Queue : public std::enable_shared_from_this<Queue> {
public:
    explicit Queue(ProgramStarter& starter) : starter_(starter) {}

    std::optional<StartFailure> add(std::vector<std::string> argv)
    {
        const std::lock_guard lock(mutex_);
        if (running_ < kMostRunning)
            return start(argv);
        waiting_.push_back(std::move(argv));
        // The new event is already in, so the oldest makes room; one note covers all drops until
        // the backlog clears.
        if (waiting_.size() > kMostWaiting) {
            if (!dropping_)
                starter_.notes().add({ProgramNote::Kind::EventsDropped, waiting_.front()[0]});
            dropping_ = true;
            waiting_.pop_front();
        }
        return std::nullopt;
    }

    // Starts every waiting event, slots or not: nothing will wait for them.
    void startAll()
    {
        const std::lock_guard lock(mutex_);
        startWaiting(waiting_.size());
    }

private:
    std::optional<StartFailure> start(const std::vector<std::string>& argv)
    {
        ++running_;
        // The callback holds the queue, which so outlives the hook while its programs run.
        auto failure = starter_.start(argv, [queue = shared_from_this()] { queue->ended(); });
        // No callback comes after a failed start, so the count is taken back here.
        if (failure)
            --running_;
        return failure;
    }

    // On the starter's thread.
    void ended()
    {
        const std::lock_guard lock(mutex_);
        --running_;
        // After startAll more may run than the limit, and the unsigned difference would wrap round
        // to a huge number.
        startWaiting(kMostRunning > running_ ? kMostRunning - running_ : 0);
    }

    void startWaiting(std::size_t slots)
    {
        for (; slots > 0 && !waiting_.empty(); --slots) {
            if (const auto failure = start(waiting_.front()))
                starter_.notes().add({ProgramNote::Kind::NotStarted, failure->program, failure->error});
            waiting_.pop_front();
        }
        if (waiting_.empty())
            dropping_ = false;
    }

    ProgramStarter& starter_;
    std::mutex mutex_;
    std::size_t running_ = 0;
    std::deque<std::vector<std::string>> waiting_;
    bool dropping_ = false;  // events were left out since the backlog last cleared
};

ProgramEventHook::ProgramEventHook(ProgramStarter& starter, std::string program)
    : program_(std::move(program)), queue_(std::make_shared<Queue>(starter))
{
}

ProgramEventHook::~ProgramEventHook()
{
    queue_->startAll();
}

std::optional<StartFailure> ProgramEventHook::tell(const std::vector<std::string>& event)
{
    if (program_.empty())
        return std::nullopt;
    std::vector<std::string> arguments{program_};
    arguments.insert(arguments.end(), event.begin(), event.end());
    return queue_->add(std::move(arguments));
}

}  // namespace varnok
