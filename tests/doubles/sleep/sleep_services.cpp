// Stand-ins for logind and the desktop portal on the bus that
// DBUS_SESSION_BUS_ADDRESS names. Every inhibitor handed out, and its end,
// is a line on standard output:
//   inhibit WHAT WHO WHY MODE N      closed N
//   portal-inhibit FLAGS REASON N    portal-close N
// Usage: varnok_sleep_services logind | silent-logind | portal
// silent-logind takes the calls and never answers, as a hung service would.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

void say(const QStringList& words)
{
    std::printf("%s\n", qPrintable(words.join(u' ')));
    std::fflush(stdout);
}

// logind's manager: each inhibitor is the write end of a pipe; the read end,
// kept here, sees the end of the file once the caller's copy is closed,
// whether it let go or its process died.
class Logind : public QDBusVirtualObject {
public:
    explicit Logind(bool answers) : answers_(answers) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Inhibit"))
            return false;
        const QString number = QString::number(++inhibitors_);
        QStringList words{QStringLiteral("inhibit")};
        for (const QVariant& argument : message.arguments())
            words << argument.toString();
        say(words << number);
        if (!answers_)
            return true;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        reportClose(ends[0], number);
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
        close(ends[1]);
        return true;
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

    bool answers_;
    int inhibitors_ = 0;
};

// The portal's Inhibit, and the Close of each request it hands out.
class Portal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("Inhibit") && message.arguments().size() == 3) {
            const QString number = QString::number(++requests_);
            const auto options = qdbus_cast<QVariantMap>(message.arguments().at(2));
            say({QStringLiteral("portal-inhibit"), message.arguments().at(1).toString(),
                 options.value(QStringLiteral("reason")).toString(), number});
            const QDBusObjectPath request(QStringLiteral("/org/freedesktop/portal/desktop/request/varnok/") + number);
            return connection.send(message.createReply(QVariant::fromValue(request)));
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    Logind logind(role == QLatin1String("logind"));
    Portal portal;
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
