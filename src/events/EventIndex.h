#pragma once

#include "events/IndexWriter.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnok {

// Keeps the event index on a thread of its own, so that the window never
// waits for the database: each call only queues the work, and what is
// queued together is stored in one transaction.
//
// Threads: every public call from one thread, the window's. Work owns
// copies of what it stores (a frame shares its pixels, which never change).
// The destructor stores what was queued before it returns.
class EventIndex {
public:
    explicit EventIndex(std::filesystem::path database);
    ~EventIndex();
    EventIndex(const EventIndex&) = delete;
    EventIndex& operator=(const EventIndex&) = delete;

    // Opens the index, or makes it; a new or rebuilt one takes in the
    // monitor's files in `saveFolder`.
    void open(std::string saveFolder);

    void begin(EventKey key, IndexedEvent event);
    // A second of monitoring is over, and what the event under way gained
    // in it, stored together: a killed program leaves an event that ends in
    // the last second stored.
    void secondOver(SecondMeasure measure, std::optional<EventGrowth> growth);
    // What the event under way gained between seconds.
    void grew(EventGrowth growth);
    void addFile(EventKey key, IndexedFile file);
    // Retention removed these files, or everything from before `second`.
    void filesGone(std::vector<std::string> paths);
    void olderGone(std::int64_t second);

    // What went wrong since the last call.
    std::vector<IndexTrouble> takeTroubles();
    // Waits until everything queued so far is stored: for a test, or for a
    // reader that must see it.
    void settle();

private:
    struct Work {
        std::function<void(IndexWriter&)> run;
        bool opens = false;
    };
    void post(std::function<void(IndexWriter&)> run, bool opens = false);
    void run();
    void store(std::vector<Work>& batch);

    IndexWriter writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    std::vector<Work> queue_;
    std::vector<Work> failed_;  // the index's thread's own: to try again
    std::vector<IndexTrouble> troubles_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: started once the rest exists
};

}  // namespace varnok
