/*
 * Simulates timers over a millisecond counter. Each slot shares an entry with the host: starting
 * or stopping the slot only edits the entry, and advance() looks for the earliest active one,
 * moves the counter to it and calls its handler. Posted calls wait in a queue of their own behind
 * a mutex and run on the thread that advances. The wall clock is the start time plus the counter.
 */
#include "controls/VirtualTimerHost.h"

#include <algorithm>
#include <chrono>

namespace varnok {

struct VirtualTimerHost::Entry {
    std::function<void()> onElapsed;
    bool active = false;
    std::int64_t interval = 0;
    std::int64_t due = 0;
};

class VirtualTimerHost::VirtualSlot : public TimerHost::Slot {
public:
    VirtualSlot(VirtualTimerHost& host, std::shared_ptr<Entry> entry) : host_(host), entry_(std::move(entry)) {}
    // The host's list still holds the entry, so clearing the flag is what keeps a destroyed timer
    // from firing.
    ~VirtualSlot() override { entry_->active = false; }

    void start(int intervalMs) override
    {
        entry_->active = true;
        entry_->interval = intervalMs;
        entry_->due = host_.now_ + intervalMs;
    }
    void stop() override { entry_->active = false; }

private:
    VirtualTimerHost& host_;
    std::shared_ptr<Entry> entry_;
};

VirtualTimerHost::VirtualTimerHost(LocalTime start) : start_(start) {}

VirtualTimerHost::~VirtualTimerHost() = default;

std::unique_ptr<TimerHost::Slot> VirtualTimerHost::createSlot(std::function<void()> onElapsed)
{
    auto entry = std::make_shared<Entry>();
    entry->onElapsed = std::move(onElapsed);
    entries_.push_back(entry);
    return std::make_unique<VirtualSlot>(*this, entry);
}

VirtualTimerHost::Entry* VirtualTimerHost::nextDue(std::int64_t until) const
{
    Entry* next = nullptr;
    for (const auto& entry : entries_) {
        // The strict comparison keeps the first entry found among equal due times, and entries
        // stand in order of creation.
        if (entry->active && entry->due <= until && (!next || entry->due < next->due))
            next = entry.get();
    }
    return next;
}

void VirtualTimerHost::advance(std::int64_t ms)
{
    const std::int64_t until = now_ + ms;
    runPosted();
    // Searched anew each round, since a handler may start, stop or create timers.
    while (Entry* entry = nextDue(until)) {
        // After busy() the due time may already lie behind the counter, which must not run
        // backwards.
        now_ = std::max(now_, entry->due);
        // Set before the handler runs, so that a start() inside it has the last word. With
        // interval 100 and due 100, firing at 150 leaves 200 as next; firing at 250 finds 200
        // already past and takes 350.
        entry->due += entry->interval;
        if (entry->due <= now_)
            entry->due = now_ + entry->interval;
        // Keep the callback alive even if the handler destroys its own timer.
        const auto onElapsed = entry->onElapsed;
        onElapsed();
        runPosted();
    }
    // A handler may have moved the counter past the target through busy() or a nested advance().
    now_ = std::max(now_, until);
}

void VirtualTimerHost::post(std::function<void()> call)
{
    const std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(call));
}

int VirtualTimerHost::runPosted()
{
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(postedMutex_);
        // Taken out under the lock but run without it, so a call may itself post; what it posts
        // waits for the next run.
        calls.swap(posted_);
    }
    for (const std::function<void()>& call : calls)
        call();
    return static_cast<int>(calls.size());
}

LocalTime VirtualTimerHost::localNow() const
{
    using namespace std::chrono;
    const auto startDay = sys_days{year{start_.year} / start_.month / start_.day};
    const auto startTime = startDay + hours{start_.hour} + minutes{start_.minute} + seconds{start_.second} +
                           milliseconds{start_.millisecond};
    const auto now = startTime + milliseconds{now_};
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count()),
            static_cast<int>(time.subseconds().count())};
}

}  // namespace varnok
