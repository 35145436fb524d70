#include "events/EventIndex.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace varnok {
namespace {

// About two minutes of monitoring: a second's measures, and now and then an
// event's row, growth or file.
constexpr std::size_t kMostKeptWork = 240;

}  // namespace

EventIndex::EventIndex(std::filesystem::path database) : writer_(std::move(database)), thread_([this] { run(); }) {}

EventIndex::~EventIndex()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void EventIndex::post(std::function<void(IndexWriter&)> run, bool opens)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back({std::move(run), opens});
    }
    wake_.notify_one();
}

void EventIndex::open(std::string saveFolder)
{
    const auto openOnce = [folder = std::move(saveFolder)](IndexWriter& writer) {
        if (!writer.isOpen())
            writer.open(folder);
    };
    post(openOnce, true);
}

void EventIndex::begin(EventKey key, IndexedEvent event)
{
    post([key, event = std::move(event)](IndexWriter& writer) { writer.begin(key, event); });
}

void EventIndex::secondOver(SecondMeasure measure, std::optional<EventGrowth> growth)
{
    post([measure, growth = std::move(growth)](IndexWriter& writer) {
        writer.measured(measure);
        if (growth)
            writer.grow(*growth);
    });
}

void EventIndex::grew(EventGrowth growth)
{
    post([growth = std::move(growth)](IndexWriter& writer) { writer.grow(growth); });
}

void EventIndex::addFile(EventKey key, IndexedFile file)
{
    post([key, file = std::move(file)](IndexWriter& writer) { writer.addFile(key, file); });
}

void EventIndex::filesGone(std::vector<std::string> paths)
{
    post([paths = std::move(paths)](IndexWriter& writer) { writer.store().forgetFiles(paths); });
}

void EventIndex::olderGone(std::int64_t second)
{
    post([second](IndexWriter& writer) { writer.store().forgetBefore(second); });
}

std::vector<IndexTrouble> EventIndex::takeTroubles()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(troubles_, {});
}

void EventIndex::settle()
{
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void EventIndex::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        std::vector<Work> batch = std::exchange(queue_, {});
        busy_ = true;
        lock.unlock();
        store(batch);
        std::vector<IndexTrouble> troubles = writer_.takeTroubles();
        lock.lock();
        troubles_.insert(troubles_.end(), troubles.begin(), troubles.end());
        busy_ = false;
        settled_.notify_all();
    }
}

// Work for an index that could not be opened is dropped: the monitor runs on
// without one, and said so once. Work that failed is tried again with the
// next, so that a while's trouble (a lock held by a reader, a full disk)
// loses nothing; the newest kMostKeptWork of it, so that lasting trouble
// holds no more than a couple of minutes' worth.
void EventIndex::store(std::vector<Work>& batch)
{
    std::vector<Work> writes = std::exchange(failed_, {});
    for (Work& work : batch) {
        if (work.opens)
            work.run(writer_);
        else
            writes.push_back(std::move(work));
    }
    writer_.openAgainWhenDue();
    if (writes.empty() || !writer_.isOpen())
        return;
    try {
        SqliteTransaction transaction(writer_.store().database());
        for (Work& work : writes)
            work.run(writer_);
        transaction.commit();
        writer_.committed();
    } catch (const SqliteError& error) {
        writer_.failed(error.what(), error.damaged());
        const std::size_t dropped = writes.size() - std::min(writes.size(), kMostKeptWork);
        failed_.assign(std::make_move_iterator(writes.begin() + static_cast<std::ptrdiff_t>(dropped)),
                       std::make_move_iterator(writes.end()));
    } catch (const std::exception& error) {
        // A thumbnail that could not be made, memory that ran out: the
        // batch is lost, the monitor goes on.
        writer_.failed(error.what(), false);
    }
}

}  // namespace varnok
