/*
 * Builds, writes and removes the desktop entry that starts the program at log-in.
 * autostartArguments() turns parsed options back into command-line arguments, autostartEntry()
 * escapes them into the Exec line, and writeAutostart() puts the text on disk. The functions share
 * no state: path, program and arguments are passed in by the caller, so arguments stay unescaped
 * until the entry's text is built.
 */
#include "host/Autostart.h"

#include "host/QtText.h"
#include "host/SettingTable.h"
#include "capture/NetworkAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace varnok {
namespace {

// These names must stay the ones --mode accepts, since the entry's command line is parsed again at
// log-in. None gives an empty string, so autostartArguments() leaves the option out in that case.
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

// A setting given, as the command line gives it: a switch by the half that
// says it, and no MQTT by --no-mqtt.
QStringList settingArguments(const SettingRow& row, const std::string& value)
{
    const SettingOption& o = row.option;
    if (row.kind == SettingKind::Flag)
        return {QStringLiteral("--") + QLatin1String(value == "true" ? o.name : o.offName)};
    // An empty value means off only for a row that has an off name; for other rows it is passed on
    // as an empty argument.
    if (o.offName && value.empty())
        return {QStringLiteral("--") + QLatin1String(o.offName)};
    return {QStringLiteral("--") + QLatin1String(o.name), toQString(value)};
}

// An Exec argument as the entry holds it: quoted, then every '\' doubled
// once more because the value is a string too, and '%' doubled because it
// would start a field code.
QString execArgument(const QString& argument)
{
    QString quoted = quotedArgument(argument);
    // Has to follow the quoting, so that the backslashes added there are doubled too: a$b becomes
    // "a\$b" and then "a\\$b", while one backslash in the argument ends up as four.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return quoted;
}

// An argument counts as holding a password when withoutPassword() changes it, so this test and the
// printed command agree on what a password is.
bool holdsPassword(const QStringList& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(), [](const QString& argument) {
        const std::string text = toUtf8(argument);
        return withoutPassword(text) != text;
    });
}

}  // namespace

QString quotedArgument(const QString& argument)
{
    // The + needs at least one character, so an empty argument falls through and comes out as ""
    // instead of vanishing from the command.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]+$"));
    if (plain.match(argument).hasMatch())
        return argument;
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

QString autostartPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/varnok.desktop");
}

QStringList autostartArguments(const CommandLine& options, RecordingMode mode)
{
    QStringList arguments;
    if (!options.firstCamera.empty())
        arguments << QStringLiteral("--camera") << toQString(options.firstCamera);
    // Rows without a command-line option are skipped, as are settings not given, which leaves
    // those to be settled at log-in rather than fixed in the entry.
    for (const SettingRow& row : settingRows())
        if (const auto given = options.given.find(row.key); row.option.name && given != options.given.end())
            arguments << settingArguments(row, given->second);
    if (options.fresh)
        arguments << QStringLiteral("--fresh");
    arguments << QStringLiteral("--monitor") << QStringLiteral("--minimized");
    if (mode != RecordingMode::None)
        arguments << QStringLiteral("--mode") << modeName(mode);
    return arguments;
}

QString autostartEntry(const QString& program, const QStringList& arguments)
{
    QString exec = execArgument(program);
    for (const QString& argument : arguments)
        exec += u' ' + execArgument(argument);
    // A single arg() call does not scan the text it inserts, so percent signs within the Exec
    // value are left alone.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Varnok\n"
                          "Comment=Camera surveillance monitor, watching from log-in\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

bool writeAutostart(const QString& path, const QString& program, const QStringList& arguments)
{
    // QSaveFile does not create missing folders, and the autostart folder may not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Comes before the write so that the password is not put into a file still under wider
    // permissions.
    if (holdsPassword(arguments))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(autostartEntry(program, arguments).toUtf8());
    // commit() also reports an earlier failed write, which is why write() goes unchecked; the old
    // entry is replaced only here.
    return file.commit();
}

bool removeAutostart(const QString& path)
{
    // An entry that is already absent counts as removed, so switching autostart off twice succeeds
    // both times.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

}  // namespace varnok
