#include "host/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok {
namespace {

constexpr int kAnswerMs = 3000;
// The first process may hold the lock a moment before it listens.
constexpr int kConnectTries = 10;
constexpr int kConnectPauseMs = 300;
// A window asks to be shown the holder's window; a service only who holds it.
constexpr QByteArrayView kShow = "show\n";
constexpr QByteArrayView kWho = "who\n";
constexpr QByteArrayView kShown = "shown\n";
constexpr QByteArrayView kWindow = "window\n";
constexpr QByteArrayView kService = "service\n";

// Where the system service keeps its locks (its RuntimeDirectory=), for a
// desktop user's window to find.
constexpr const char* kSystemServiceFolder = "/run/varnok";

// Named by a digest: a camera address may hold a password or a slash.
QString instanceName(const std::string& camera)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(camera), QCryptographicHash::Sha256);
    return QStringLiteral("/varnok-") + QString::fromLatin1(digest.toHex().left(16));
}

// A service given a runtime folder of its own keeps its lock there.
QString runtimeFolder(SingleInstance::Holder self)
{
    if (self == SingleInstance::Holder::Service && qEnvironmentVariableIsSet("RUNTIME_DIRECTORY"))
        return qEnvironmentVariable("RUNTIME_DIRECTORY").section(u':', 0, 0);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

// The system service runs as a user of its own: its lock is all a window
// can see of it, and a lock held means it watches the camera.
bool systemServiceHolds(const QString& name)
{
    const QByteArray path = QFile::encodeName(QString::fromLatin1(kSystemServiceFolder) + name + QStringLiteral(".lock"));
    const int lock = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (lock < 0)
        return false;
    const bool held = ::flock(lock, LOCK_SH | LOCK_NB) != 0;
    ::close(lock);
    return held;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& camera, Holder self) : name_(instanceName(camera)), self_(self)
{
    const QString base = runtimeFolder(self) + name_;
    lockPath_ = base + QStringLiteral(".lock");
    socketPath_ = base + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance()
{
    if (lock_ < 0)
        return;
    server_.close();
    ::close(lock_);
}

SingleInstance::Claim SingleInstance::claim()
{
    if (self_ == Holder::Window && systemServiceHolds(name_))
        return Claim::Service;
    lock_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_ < 0)
        return Claim::Ours;  // nowhere to keep a lock: nothing to share either
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        ::fchmod(lock_, 0644);  // whatever the umask: other users' windows read it
        return Claim::Ours;
    }
    ::close(lock_);
    lock_ = -1;
    return ask();
}

SingleInstance::Claim SingleInstance::ask() const
{
    const QByteArrayView request = self_ == Holder::Window ? kShow : kWho;
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        QLocalSocket peer;
        peer.connectToServer(socketPath_);
        if (!peer.waitForConnected(kAnswerMs)) {
            QThread::msleep(kConnectPauseMs);
            continue;
        }
        peer.write(request.data(), request.size());
        while (peer.waitForReadyRead(kAnswerMs)) {
            if (!peer.canReadLine())
                continue;
            const QByteArray reply = peer.readLine();
            if (reply == kShown)
                return Claim::Shown;
            if (reply == kWindow)
                return Claim::Window;
            return reply == kService ? Claim::Service : Claim::Unanswered;
        }
        return Claim::Unanswered;
    }
    return Claim::Unanswered;
}

void SingleInstance::answer(std::function<void()> asked)
{
    asked_ = std::move(asked);
    // The lock is ours, so a socket left there belongs to a process that ended.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath_);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] { serve(peer); });
        }
    });
}

void SingleInstance::serve(QLocalSocket* peer)
{
    if (!peer->canReadLine()) {
        if (peer->bytesAvailable() > kShow.size())
            peer->abort();  // not one of ours
        return;
    }
    const QByteArray request = peer->readLine();
    if (request == kShow || request == kWho) {
        if (request == kShow && asked_)
            asked_();
        const QByteArrayView reply = self_ == Holder::Service ? kService : request == kShow ? kShown : kWindow;
        peer->write(reply.data(), reply.size());
    }
    peer->disconnectFromServer();
}

}  // namespace varnok
