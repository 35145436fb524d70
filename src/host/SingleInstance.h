#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>
#include <string>

namespace varnok {

// One monitor per user and camera, so that no camera is watched and
// recorded twice, whether by the window or by the service: the first one
// started for a camera holds a lock in the user's runtime folder and answers
// on a local socket beside it; a later window for the same camera asks it to
// bring its window forward instead, and a later service only asks who it is.
// A system service (another user) keeps its lock in its own runtime folder,
// where a window looks before it starts; the service cannot see a user's
// window, but the camera device refuses a second reader anyway.
// The lock goes with the process, however it ends (kill -9 included).
// Window's thread only.
class SingleInstance {
public:
    enum class Claim {
        Ours,        // this process watches the camera
        Shown,       // a window does, and came forward
        Window,      // a window does (asked by a service, which shows nothing)
        Service,     // the service does
        Unanswered   // another one holds the camera and did not answer
    };
    // Who this process is, to the later ones.
    enum class Holder { Window, Service };

    SingleInstance(const std::string& camera, Holder self);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Waits at most a few seconds for the other process; nothing else runs
    // yet, as no window exists.
    Claim claim();
    // Once the claim is ours: `asked` runs for each later window started
    // (a window brings itself forward then).
    void answer(std::function<void()> asked);

private:
    Claim ask() const;
    void serve(class QLocalSocket* peer);

    QString name_;
    QString lockPath_;
    QString socketPath_;
    int lock_ = -1;
    Holder self_;
    QLocalServer server_;
    std::function<void()> asked_;
};

}  // namespace varnok
