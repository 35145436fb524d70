// Stand-ins for logind and the desktop portal on the bus that
// DBUS_SESSION_BUS_ADDRESS names. Every inhibitor handed out, and its end,
// is a line on standard output:
//   inhibit WHAT WHO WHY MODE N      closed N
//   portal-inhibit FLAGS REASON N    portal-close N
// Usage: varnok_sleep_services logind|portal [--on-cue]
// With --on-cue its replies wait until a call of Answer (interface
// org.varnok.Cue, on the service's object) lets them go; a test that never
// cues has a service that hangs.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QList>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

void say(const QStringList& words)
{
    std::printf("%s\n", qPrintable(words.join(u' ')));
    std::fflush(stdout);
}

// A service's object: its replies go at once, or wait for the cue.
class Service : public QDBusVirtualObject {
public:
    explicit Service(bool onCue) : onCue_(onCue) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String("org.varnok.Cue"))
            return handleCall(message, connection);
        for (const QDBusMessage& reply : std::exchange(held_, {}))
            connection.send(reply);
        return connection.send(message.createReply());
    }

protected:
    virtual bool handleCall(const QDBusMessage& message, const QDBusConnection& connection) = 0;
    bool answer(const QDBusMessage& reply, const QDBusConnection& connection)
    {
        if (!onCue_)
            return connection.send(reply);
        held_.append(reply);
        return true;
    }

private:
    bool onCue_;
    QList<QDBusMessage> held_;
};

// logind's manager: each inhibitor is the write end of a pipe; the read end,
// kept here, sees the end of the file once the caller's copy is closed,
// whether it let go or its process died.
class Logind : public Service {
public:
    using Service::Service;

protected:
    bool handleCall(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Inhibit"))
            return false;
        const QString number = QString::number(++inhibitors_);
        QStringList words{QStringLiteral("inhibit")};
        for (const QVariant& argument : message.arguments())
            words << argument.toString();
        say(words << number);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        reportClose(ends[0], number);
        const bool answered = answer(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))),
                                     connection);
        close(ends[1]);  // the reply holds a copy
        return answered;
    }

private:
    void reportClose(int readEnd, const QString& number)
    {
        auto* notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
        QObject::connect(notifier, &QSocketNotifier::activated, this, [notifier, readEnd, number] {
            char byte = 0;
            if (read(readEnd, &byte, 1) > 0)
                return;
            say({QStringLiteral("closed"), number});
            notifier->setEnabled(false);
            close(readEnd);
            notifier->deleteLater();
        });
    }

    int inhibitors_ = 0;
};

// The portal's Inhibit, and the Close of each request it hands out.
class Portal : public Service {
public:
    using Service::Service;

protected:
    bool handleCall(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("Inhibit") && message.arguments().size() == 3) {
            const QString number = QString::number(++requests_);
            const auto options = qdbus_cast<QVariantMap>(message.arguments().at(2));
            say({QStringLiteral("portal-inhibit"), message.arguments().at(1).toString(),
                 options.value(QStringLiteral("reason")).toString(), number});
            const QDBusObjectPath request(QStringLiteral("/org/freedesktop/portal/desktop/request/varnok/") + number);
            return answer(message.createReply(QVariant::fromValue(request)), connection);
        }
        if (message.member() == QLatin1String("Close")) {
            say({QStringLiteral("portal-close"), message.path().section(u'/', -1)});
            return connection.send(message.createReply());
        }
        return false;
    }

private:
    int requests_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    const QString role = QCoreApplication::arguments().value(1);
    const bool onCue = QCoreApplication::arguments().contains(QStringLiteral("--on-cue"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    Logind logind(onCue);
    Portal portal(onCue);
    const bool registered =
        role == QLatin1String("portal")
            ? bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                        QDBusConnection::SubPath) &&
                  bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))
            : bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &logind) &&
                  bus.registerService(QStringLiteral("org.freedesktop.login1"));
    if (!registered) {
        std::fprintf(stderr, "varnok_sleep_services: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    say({QStringLiteral("ready")});
    return QCoreApplication::exec();
}
