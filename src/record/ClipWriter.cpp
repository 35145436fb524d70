/*
 * Passes frames from write() to one worker thread through a queue guarded by mutex_, with changed_
 * waking both sides. run() writes them in order until finish() was called and the queue is empty,
 * then completes the clip. Errors are stored for error() instead of leaving the thread.
 */
#include "record/ClipWriter.h"

namespace varnok {

ClipWriter::ClipWriter(std::unique_ptr<TMyAVI> clip, std::vector<std::shared_ptr<const CameraFrame>> leading,
                       std::size_t queueLimit)
    : clip_(std::move(clip)),
      queueLimit_(queueLimit),
      queue_(std::make_move_iterator(leading.begin()), std::make_move_iterator(leading.end())),
      leading_(queue_.size()),
      thread_([this] { run(); })
{
}

ClipWriter::~ClipWriter()
{
    finish();
    thread_.join();
}

void ClipWriter::write(std::shared_ptr<const CameraFrame> frame)
{
    std::unique_lock lock(mutex_);
    // With a limit of 8 and 3 leading frames unwritten, up to 11 may be queued; the allowance
    // shrinks as frames are written.
    changed_.wait(lock, [this] { return queue_.size() < queueLimit_ + leading_; });
    queue_.push_back(std::move(frame));
    changed_.notify_all();
}

std::size_t ClipWriter::waiting() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::exception_ptr ClipWriter::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void ClipWriter::finish()
{
    std::lock_guard lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
}

bool ClipWriter::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

void ClipWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || finishing_; });
        if (queue_.empty())
            break;
        // Stays queued while written, so that waiting() counts it.
        const std::shared_ptr<const CameraFrame> frame = queue_.front();
        // After an error frames are still popped unwritten, so a waiting write() gets its place.
        const bool failed = error_ != nullptr;
        lock.unlock();
        std::exception_ptr error;
        if (!failed) {
            try {
                clip_->WriteFrame(frame->bitmap());
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        queue_.pop_front();
        if (leading_ > 0)
            --leading_;
        if (error && !error_)
            error_ = error;
        changed_.notify_all();
    }
    // The clip is completed even after a failed frame, and without the lock, so that callers
    // asking for state are not held up.
    lock.unlock();
    std::exception_ptr error;
    try {
        clip_->Finish();
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error && !error_)
        error_ = error;
    finished_ = true;
}

}  // namespace varnok
