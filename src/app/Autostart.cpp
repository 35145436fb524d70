/*
 * Writes and removes the desktop entry that starts the program at log-in. autostartEntry builds
 * the text, with the program's path quoted by execArgument, and writeAutostart stores it. The
 * caller passes the path, for which autostartPath gives the usual place.
 */
#include "app/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace varnok {
namespace {

QString modeName(RecordingMode mode)
{
    switch (mode) {
    case RecordingMode::Snapshots:
        return QStringLiteral("snapshot");
    case RecordingMode::Clip:
        return QStringLiteral("clip");
    case RecordingMode::Compressed:
        return QStringLiteral("compressed");
    case RecordingMode::None:
        break;
    }
    return {};
}

// An Exec argument quoted as desktop entries want it: in double quotes, with
// '"', '`', '$' and '\' escaped, and every '\' doubled once more because
// the value is a string too.
QString execArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // Must come after the escaping: '$' became \$ and now ends as \\$, and a single '\' ends as
    // four.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    // A lone '%' would start a field code in Exec, so 50% is written 50%%.
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

}  // namespace

QString autostartPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/varnok.desktop");
}

QString autostartEntry(const QString& program, RecordingMode mode)
{
    QString exec = execArgument(program) + QStringLiteral(" --monitor --minimized");
    if (mode != RecordingMode::None)
        exec += QStringLiteral(" --mode ") + modeName(mode);
    // arg does not scan the inserted text again, so percent signs in exec stay as they are.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Varnok\n"
                          "Comment=Camera surveillance monitor, watching from log-in\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

bool writeAutostart(const QString& path, const QString& program, RecordingMode mode)
{
    // A failure here shows when the open below fails.
    QDir().mkpath(QFileInfo(path).path());
    // An old entry stays in place until commit, which fails if a write did.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(autostartEntry(program, mode).toUtf8());
    return file.commit();
}

bool removeAutostart(const QString& path)
{
    // A missing entry counts as removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

}  // namespace varnok
