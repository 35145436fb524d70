/*
 * Holds off the computer's sleep with one inhibitor at a time, asked of logind first and of the
 * portal only when logind's reply is an error. hold() numbers the attempt and sends the call once
 * the buses are at hand. Each reply passes through whenAnswered(), which compares that number to
 * decide whether the grant is kept or given back. release() drops whichever grant was kept, and
 * the destructor ends in it too.
 */
#include "host/DBusSleepGuard.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <mutex>
#include <thread>
#include <utility>

namespace varnok {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
constexpr unsigned kPortalSuspend = 4;
const QString kReason = QStringLiteral("監控中");

// The four strings follow the order of logind's Inhibit: what, who, why and mode. In "block" mode
// sleep is held off for as long as the returned descriptor stays open.
QDBusMessage logindInhibit()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Varnok") << kReason << QStringLiteral("block");
    return call;
}

QDBusMessage portalInhibit()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                       QStringLiteral("Inhibit"));
    // QtDBus derives the signature from the C++ types, so the flags must stay unsigned: a plain
    // int would be sent as another D-Bus type than the portal's method takes.
    call << QString() << kPortalSuspend << QVariantMap{{QStringLiteral("reason"), kReason}};
    return call;
}

}  // namespace

DBusSleepGuard::DBusSleepGuard(QDBusConnection system, QDBusConnection session,
                               std::chrono::milliseconds replyTimeout)
    : system_(std::move(system)), session_(std::move(session)), replyTimeoutMs_(static_cast<int>(replyTimeout.count()))
{
}

struct DBusSleepGuard::Handover {
    std::mutex mutex;
    DBusSleepGuard* guard = nullptr;  // none once it is gone
};

// Both connections are placeholders, since QDBusConnection has no default constructor; connected_
// stays false so that no call is sent over them before useBuses() puts the real ones in.
DBusSleepGuard::DBusSleepGuard()
    : system_(QStringLiteral("varnok-not-yet")),
      session_(QStringLiteral("varnok-not-yet")),
      replyTimeoutMs_(static_cast<int>(kReplyTimeout.count())),
      connected_(false),
      handover_(std::make_shared<Handover>())
{
    handover_->guard = this;
    // A bus that does not answer keeps this thread, and nothing else, to
    // the end of the process.
    std::thread([handover = handover_] {
        QDBusConnection system = QDBusConnection::systemBus();
        QDBusConnection session = QDBusConnection::sessionBus();
        // Taken only once both buses have answered, so the destructor, which needs the same mutex,
        // never waits for a bus. Under it the guard cannot go between the check and the posting,
        // and Qt discards a posted call whose receiver is destroyed before it runs.
        std::lock_guard lock(handover->mutex);
        if (DBusSleepGuard* guard = handover->guard)
            QMetaObject::invokeMethod(
                guard, [guard, system, session] { guard->useBuses(system, session); }, Qt::QueuedConnection);
    }).detach();
}

DBusSleepGuard::~DBusSleepGuard()
{
    // Null when the buses were given to the constructor, as no thread was started then.
    if (handover_) {
        std::lock_guard lock(handover_->mutex);
        handover_->guard = nullptr;
    }
    release();
}

void DBusSleepGuard::useBuses(QDBusConnection system, QDBusConnection session)
{
    system_ = std::move(system);
    session_ = std::move(session);
    connected_ = true;
    // A hold asked earlier has only been noted in wanted_; one already released again is not sent
    // at all.
    if (wanted_)
        askLogind();
}

void DBusSleepGuard::hold(Failed failed)
{
    // A second hold without a release between changes nothing, and its callback is dropped. A
    // failed hold still counts as wanted, so a new attempt needs release() first.
    if (wanted_)
        return;
    wanted_ = true;
    // With hold, release, hold, the first reply may arrive while wanted_ is true again; its
    // attempt 1 no longer matches 2, so it is let go.
    ++attempt_;
    failed_ = std::move(failed);
    if (connected_)
        askLogind();
}

void DBusSleepGuard::release()
{
    wanted_ = false;
    failed_ = nullptr;
    logindLock_ = QDBusUnixFileDescriptor();
    // Emptied before the call goes out, so that releasing again, as the destructor does, closes
    // nothing twice.
    if (!portalRequest_.isEmpty())
        closePortalRequest(std::exchange(portalRequest_, QString()));
}

void DBusSleepGuard::askLogind()
{
    whenAnswered(
        system_.asyncCall(logindInhibit(), replyTimeoutMs_),
        [this](const QDBusPendingCall& call) {
            const QDBusPendingReply<QDBusUnixFileDescriptor> reply(call);
            if (reply.isError())
                askPortal(reply.error().message());
            else
                logindLock_ = reply.value();
        },
        [](const QDBusPendingCall&) {});  // the reply, and with it the descriptor, goes
}

void DBusSleepGuard::askPortal(const QString& logindError)
{
    whenAnswered(
        session_.asyncCall(portalInhibit(), replyTimeoutMs_),
        [this, logindError](const QDBusPendingCall& call) {
            const QDBusPendingReply<QDBusObjectPath> reply(call);
            if (reply.isError())
                fail(QStringLiteral("logind: %1; portal: %2").arg(logindError, reply.error().message()));
            else
                portalRequest_ = reply.value().path();
        },
        [this](const QDBusPendingCall& call) {
            // Unlike logind's descriptor, a portal request does not end with its reply, so a grant
            // that comes too late needs a Close of its own.
            const QDBusPendingReply<QDBusObjectPath> reply(call);
            if (!reply.isError())
                closePortalRequest(reply.value().path());
        });
}

void DBusSleepGuard::whenAnswered(const QDBusPendingCall& call,
                                  const std::function<void(const QDBusPendingCall&)>& handle,
                                  const std::function<void(const QDBusPendingCall&)>& letGo)
{
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handle, letGo, attempt = attempt_](QDBusPendingCallWatcher* answered) {
                // Deleted later, not here, because the watcher is still emitting the signal being
                // handled.
                answered->deleteLater();
                if (wanted_ && attempt == attempt_)
                    handle(*answered);
                else
                    letGo(*answered);
            });
}

void DBusSleepGuard::closePortalRequest(const QString& request)
{
    session_.send(QDBusMessage::createMethodCall(kPortal, request, QStringLiteral("org.freedesktop.portal.Request"),
                                                 QStringLiteral("Close")));
}

void DBusSleepGuard::fail(const QString& reason)
{
    // Emptied before the call, so a hold reports failure at most once and the callback may itself
    // call release() or hold() without destroying the function that is running.
    if (Failed failed = std::exchange(failed_, nullptr))
        failed(reason.toStdString());
}

}  // namespace varnok
