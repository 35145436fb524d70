#include "events/IndexWriter.h"

#include "events/EventTimes.h"
#include "events/FolderIntake.h"
#include "events/Thumbnail.h"

#include <utility>

namespace varnok {
namespace {

// An index that cannot be opened (a disk full or not mounted yet) is tried
// again at most this often.
constexpr std::chrono::minutes kOpenAgainAfter{1};
constexpr std::int64_t kPruneEverySeconds = 60 * 60;

}  // namespace

void IndexWriter::open(const std::string& saveFolder)
{
    saveFolder_ = saveFolder;
    lastOpening_ = std::chrono::steady_clock::now();
    try {
        store_.emplace(database_);
    } catch (const std::exception& error) {
        tell(IndexTrouble::Kind::CannotOpen, error.what(), openFailureTold_);
        return;
    }
    openFailureTold_ = false;
    if (store_->movedAside())
        troubles_.push_back({IndexTrouble::Kind::MovedAside, store_->movedAside()->string()});
    if (!store_->isNew())
        return;
    // Left empty, the index takes the files in at the next start.
    try {
        takeInFolder(*store_, saveFolder_);
    } catch (const std::exception& error) {
        tell(IndexTrouble::Kind::CannotWrite, error.what(), writeFailureTold_);
    }
}

void IndexWriter::openAgainWhenDue()
{
    if (!isOpen() && !saveFolder_.empty() && std::chrono::steady_clock::now() - lastOpening_ >= kOpenAgainAfter)
        open(saveFolder_);
}

std::optional<std::int64_t> IndexWriter::rowOf(EventKey key) const
{
    for (const auto* rows : {&begun_, &rows_})
        if (const auto row = rows->find(key); row != rows->end())
            return row->second;
    return std::nullopt;
}

void IndexWriter::begin(EventKey key, const IndexedEvent& event)
{
    begun_[key] = store_->addEvent(event);
}

void IndexWriter::grow(const EventGrowth& growth)
{
    const auto row = rowOf(growth.key);
    if (!row)
        return;
    store_->updateEvent(*row, growth.end, growth.peakScore, growth.peakProduct);
    if (growth.peakFrame)
        store_->setThumbnail(*row, thumbnailJpeg(*growth.peakFrame));
}

void IndexWriter::addFile(EventKey key, const IndexedFile& file)
{
    if (const auto row = rowOf(key))
        store_->addFile(*row, file);
}

void IndexWriter::measured(const SecondMeasure& measure)
{
    store_->putMeasure(measure);
    if (measure.second < nextPruning_)
        return;
    store_->forgetMeasuresBefore(measure.second - kMeasureDays * kDaySeconds);
    nextPruning_ = measure.second + kPruneEverySeconds;
}

// Only the newest events are still told of: the rows of older ones are
// forgotten, so that weeks of events leave no trace here.
void IndexWriter::committed()
{
    writeFailureTold_ = false;
    if (begun_.empty())
        return;
    const EventKey newest = begun_.rbegin()->first;
    rows_.merge(begun_);
    begun_.clear();
    rows_.erase(rows_.begin(), rows_.lower_bound(newest - 1));
}

void IndexWriter::failed(const std::string& why, bool damaged)
{
    begun_.clear();
    if (damaged)
        reopen();
    else
        tell(IndexTrouble::Kind::CannotWrite, why, writeFailureTold_);
}

void IndexWriter::tell(IndexTrouble::Kind kind, const std::string& detail, bool& told)
{
    if (!std::exchange(told, true))
        troubles_.push_back({kind, detail});
}

// The rows of a damaged file are gone with it: events the window still
// names are no longer updated.
void IndexWriter::reopen()
{
    store_.reset();
    rows_.clear();
    open(saveFolder_);
}

std::vector<IndexTrouble> IndexWriter::takeTroubles()
{
    return std::exchange(troubles_, {});
}

}  // namespace varnok
