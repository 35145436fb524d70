/*
 * Turns event records into the text shown for tiles, tooltips, measures and files. Times pass
 * through one helper, and the tile, spoken and measures texts share the same small pieces, so a
 * length or a time is worded alike in each. Nothing here keeps state between calls.
 */
#include "browser/EventTexts.h"

#include "host/QtText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <string_view>

namespace varnok {
namespace {

QString at(double seconds, const QString& format)
{
    // Floored, so a time shows the second it lies in: 45005.7 reads 12:30:05.
    const auto whole = static_cast<qint64>(std::floor(seconds));
    // Formatted as UTC so that the machine's time zone shifts nothing.
    return QDateTime::fromSecsSinceEpoch(whole, Qt::UTC).toString(format);
}

QString timeOfDay(double seconds)
{
    return at(seconds, QStringLiteral("HH:mm:ss"));
}

QString moment(double seconds)
{
    return at(seconds, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString length(const IndexedEvent& event)
{
    // Taken from the unfloored times: 10.9 to 12.1 is 1.2 seconds, though the clock texts lie two
    // seconds apart.
    return QStringLiteral("%1 秒").arg(event.end - event.start, 0, 'f', 1);
}

QString peakScore(const IndexedEvent& event)
{
    return QStringLiteral("分數 %1").arg(event.peakScore);
}

// The names of the monitor window's mode boxes.
QString modeName(std::string_view mode)
{
    if (mode == "snapshots")
        return QStringLiteral("抓圖模式");
    if (mode == "clip")
        return QStringLiteral("圖片轉影片模式");
    if (mode == "compressed")
        return QStringLiteral("影像壓縮模式");
    if (mode == "recording")
        return QStringLiteral("錄影");
    // Any other mode, an empty one included, reads as monitoring only.
    return QStringLiteral("僅監控");
}

QString kindName(std::string_view kind)
{
    if (kind == "snapshot")
        return QStringLiteral("圖片");
    if (kind == "clip")
        return QStringLiteral("影片");
    // A kind not named above reads as a recording.
    return QStringLiteral("錄影");
}

}  // namespace

QString tileText(const IndexedEvent& event)
{
    return QStringList{timeOfDay(event.start), length(event), peakScore(event)}.join(u'\n');
}

QString spokenTileText(const IndexedEvent& event)
{
    return QStringList{timeOfDay(event.start), length(event), peakScore(event)}.join(QStringLiteral("，"));
}

QString measuresText(const IndexedEvent& event)
{
    return QStringList{
        QStringLiteral("開始　%1").arg(moment(event.start)),
        QStringLiteral("結束　%1").arg(moment(event.end)),
        QStringLiteral("長度　%1").arg(length(event)),
        QStringLiteral("最高分數　%1（閥值 %2）").arg(event.peakScore).arg(event.scoreThreshold),
        QStringLiteral("最高乘積　%1（閥值 %2）").arg(event.peakProduct).arg(event.productThreshold),
        QStringLiteral("模式　%1").arg(modeName(event.mode)),
    }.join(u'\n');
}

QString fileText(const IndexedFile& file, bool present)
{
    const QString name = QFileInfo(toQString(file.path)).fileName();
    // Both values go into one arg() call, so a file name that contains %2 is left as it is;
    // chained calls would replace it.
    return present ? QStringLiteral("%1（%2）").arg(name, kindName(file.kind))
                   : QStringLiteral("%1（%2）").arg(name, kFileGone);
}

}  // namespace varnok
