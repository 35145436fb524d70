#include "host/SettingsFile.h"

#include "host/QtText.h"
#include "monitor/LogMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

namespace varnok {
namespace {

// A settings file is text: no NUL byte, nothing that is not UTF-8.
bool isText(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

SettingsValues knownValues(const QSettings& file)
{
    SettingsValues values;
    for (const SettingRow& row : settingRows())
        if (file.contains(QLatin1String(row.key)))
            values[row.key] = toUtf8(file.value(QLatin1String(row.key)).toString());
    return values;
}

// Out of the way, so that it is neither read again nor carried into the next
// save, yet kept for whoever wants to look at it.
bool moveAside(const QString& path, FoundSettings& found)
{
    const QString aside = path + QStringLiteral(".bad");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        return false;
    found.notice = logtext::settingsMovedAside(toUtf8(aside));
    return true;
}

void refuse(const QString& path, const char* problem, FoundSettings& found)
{
    found.problem = problem;
    found.notice = logtext::settingsUnusable(toUtf8(path), problem);
}

// Not a settings file: moved aside when the program may, else only not used.
void setAside(const QString& path, FoundSettings& found)
{
    if (found.use == SettingsUse::ReadOnly || !moveAside(path, found))
        return refuse(path, "格式損壞", found);
    found.problem = "格式損壞";
}

// The camera's address may hold a password. A rewrite keeps the permissions
// of the file it replaces, so a file made private before the first write
// never shows its contents to others.
void makePrivate(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        file.open(QIODevice::WriteOnly);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/varnok/varnok.conf");
}

FoundSettings findSettings(const QString& path, bool fresh, SettingsUse use)
{
    FoundSettings found{path, fresh, {}, {}, {}, use};
    if (fresh || !QFileInfo::exists(path))
        return found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(path, "無法讀取", found);
        return found;
    }
    const bool text = isText(file.readAll());
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    if (text && settings.status() == QSettings::NoError)
        found.values = knownValues(settings);
    if (found.values.empty())
        setAside(path, found);
    return found;
}

bool writeSettings(const QString& path, const SettingsValues& values)
{
    QDir().mkpath(QFileInfo(path).path());
    makePrivate(path);
    QSettings file(path, QSettings::IniFormat);
    file.clear();
    for (const auto& [key, value] : values)
        file.setValue(toQString(key), toQString(value));
    file.sync();
    return file.status() == QSettings::NoError;
}

}  // namespace varnok
