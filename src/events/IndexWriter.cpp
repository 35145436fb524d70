#include "events/IndexWriter.h"

#include "events/FolderIntake.h"
#include "events/Thumbnail.h"

#include <utility>

namespace varnok {

void IndexWriter::open(const std::string& saveFolder)
{
    saveFolder_ = saveFolder;
    try {
        store_.emplace(database_);
    } catch (const std::exception& error) {
        troubles_.push_back({IndexTrouble::Kind::CannotOpen, error.what()});
        return;
    }
    if (store_->movedAside())
        troubles_.push_back({IndexTrouble::Kind::MovedAside, store_->movedAside()->string()});
    if (store_->isNew())
        takeInFolder(*store_, saveFolder_);
}

std::optional<std::int64_t> IndexWriter::rowOf(EventKey key) const
{
    const auto row = rows_.find(key);
    return row == rows_.end() ? std::nullopt : std::optional(row->second);
}

// Only the newest events are still told of: the rows of older ones are
// forgotten, so that weeks of events leave no trace here.
void IndexWriter::begin(EventKey key, const IndexedEvent& event)
{
    rows_[key] = store_->addEvent(event);
    rows_.erase(rows_.begin(), rows_.lower_bound(key - 1));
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

void IndexWriter::failed(const std::string& why, bool damaged)
{
    if (damaged) {
        reopen();
        return;
    }
    if (!std::exchange(writeFailureTold_, true))
        troubles_.push_back({IndexTrouble::Kind::CannotWrite, why});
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
