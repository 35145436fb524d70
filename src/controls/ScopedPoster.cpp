#include "controls/ScopedPoster.h"

#include <mutex>

namespace varnok {

// What the other threads keep: the way to the poster while the owner lives.
class ScopedPoster::Door : public CallPoster, public std::enable_shared_from_this<Door> {
public:
    explicit Door(CallPoster& poster) : poster_(&poster) {}

    // Under the lock, so that the owner cannot go between the look and the post.
    void post(std::function<void()> call) override
    {
        const std::lock_guard lock(mutex_);
        if (!poster_)
            return;
        poster_->post([door = shared_from_this(), call = std::move(call)] {
            if (door->open())
                call();
        });
    }

    bool open()
    {
        const std::lock_guard lock(mutex_);
        return poster_ != nullptr;
    }

    void close()
    {
        const std::lock_guard lock(mutex_);
        poster_ = nullptr;
    }

private:
    std::mutex mutex_;
    CallPoster* poster_;  // none once the owner went
};

ScopedPoster::ScopedPoster(CallPoster& poster) : door_(std::make_shared<Door>(poster)) {}

ScopedPoster::~ScopedPoster()
{
    door_->close();
}

std::shared_ptr<CallPoster> ScopedPoster::share() const
{
    return door_;
}

}  // namespace varnok
