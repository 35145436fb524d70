#pragma once

#include "monitor/SleepGuard.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QDBusPendingCall;

namespace varnok {

// Keeps the computer awake through logind on the system bus, or, where
// logind cannot be reached, through the desktop portal on the session bus.
// Lives on the window's thread: every call to a bus is asynchronous, and its
// reply, or the error after the reply timeout, arrives on that thread by its
// event loop. Connecting to the desktop's buses, which waits for their
// answer, is done on a thread of its own that hands the connections over
// through the event loop. The guard owns what it holds: logind's file descriptor, whose
// closing lets go, or the portal's request, closed by a call; a reply that
// arrives for a hold released meanwhile is let go at once.
class DBusSleepGuard : public QObject, public SleepGuard {
public:
    static constexpr std::chrono::milliseconds kReplyTimeout{10000};

    DBusSleepGuard(QDBusConnection system, QDBusConnection session,
                   std::chrono::milliseconds replyTimeout = kReplyTimeout);
    // Over the desktop's system and session buses, once connected; a hold
    // asked before then is asked once they are.
    DBusSleepGuard();
    ~DBusSleepGuard() override;
    DBusSleepGuard(const DBusSleepGuard&) = delete;
    DBusSleepGuard& operator=(const DBusSleepGuard&) = delete;

    void hold(Failed failed) override;
    void release() override;

private:
    // What the connecting thread hands the buses to, while the guard lives.
    struct Handover;

    void useBuses(QDBusConnection system, QDBusConnection session);
    void askLogind();
    void askPortal(const QString& logindError);
    // Runs `handle` with the reply once `call` ends, or drops the reply with
    // what it holds when the hold it was for is over.
    void whenAnswered(const QDBusPendingCall& call, const std::function<void(const QDBusPendingCall&)>& handle,
                      const std::function<void(const QDBusPendingCall&)>& letGo);
    void closePortalRequest(const QString& request);
    void fail(const QString& reason);

    QDBusConnection system_;
    QDBusConnection session_;
    int replyTimeoutMs_;
    bool connected_ = true;  // the buses are at hand
    std::shared_ptr<Handover> handover_;
    bool wanted_ = false;
    int attempt_ = 0;  // which hold a reply is for
    Failed failed_;
    QDBusUnixFileDescriptor logindLock_;
    QString portalRequest_;
};

}  // namespace varnok
