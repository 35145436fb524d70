#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>
#include <string>

namespace varnok {

// One monitor per user and camera, so that no camera is watched and
// recorded twice: the first Varnok started for a camera holds a lock in the
// user's runtime folder and answers on a local socket beside it; a later
// start for the same camera asks it to bring its window forward instead.
// The lock goes with the process, however it ends (kill -9 included).
// Window's thread only.
class SingleInstance {
public:
    enum class Claim {
        Ours,       // this process watches the camera
        Shown,      // another one does, and brought its window forward
        Unanswered  // another one holds the camera and did not answer
    };

    explicit SingleInstance(const std::string& camera);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Waits at most a few seconds for the other process; nothing else runs
    // yet, as no window exists.
    Claim claim();
    // Once the claim is ours: `show` runs for each later start.
    void answer(std::function<void()> show);

private:
    bool askToShow() const;
    void serve(class QLocalSocket* peer);

    QString lockPath_;
    QString socketPath_;
    int lock_ = -1;
    QLocalServer server_;
    std::function<void()> show_;
};

}  // namespace varnok
