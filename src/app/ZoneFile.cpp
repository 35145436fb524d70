/*
 * Stores the ignore zones as a PNG in the settings file's folder, where a missing file stands for
 * no zones.
 */
#include "app/ZoneFile.h"

#include "app/ZonePicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace varnok {

QString zonesPathBeside(const QString& settingsPath)
{
    return QFileInfo(settingsPath).dir().filePath(QStringLiteral("ignore-zones.png"));
}

std::optional<GreyPicture> readZones(const QString& path)
{
    if (!QFileInfo::exists(path))
        return GreyPicture();
    QImageReader reader(path);
    const QImage image = reader.read();
    // A file that is there but unreadable gives nullopt, unlike the empty picture for a missing
    // one.
    if (image.isNull())
        return std::nullopt;
    return zonePicture(image);
}

bool writeZones(const QString& path, const GreyPicture& zones)
{
    if (!ignoresAnything(zones))
        return !QFileInfo::exists(path) || QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile replaces the old file only at commit(), so a failed write leaves the previous
    // zones in place.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && zoneImage(zones).save(&file, "PNG") && file.commit();
}

}  // namespace varnok
