/*
 * Reads and writes the settings as an INI file. Reading starts from the defaults, lays the values
 * found over them through Reader, and accepts the result only as a whole: one malformed value, or
 * a set that does not fit the window, gives a problem and no settings. Writing uses the same keys,
 * so a key changed in one function must be changed in the other.
 */
#include "app/SettingsFile.h"

#include "app/QtText.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace varnok {
namespace {

// Serves both directions. These names stand in existing files, so changing one makes a file that
// holds the old name unusable.
constexpr std::array<std::pair<VideoCodec, const char*>, 3> kCodecNames{{
    {VideoCodec::Mpeg4Part2, "mpeg4"},
    {VideoCodec::H264, "h264"},
    {VideoCodec::MotionJpeg, "mjpeg"},
}};

QString codecName(VideoCodec codec)
{
    for (const auto& [known, name] : kCodecNames)
        if (known == codec)
            return QString::fromLatin1(name);
    // A codec not in the table gives an empty name, which codecNamed would refuse on reading.
    return {};
}

std::optional<VideoCodec> codecNamed(const QString& name)
{
    // The comparison is exact and case-sensitive: "h264" is found, "H264" is not.
    for (const auto& [codec, known] : kCodecNames)
        if (name == QLatin1String(known))
            return codec;
    return std::nullopt;
}

// Reads the settings' values over `into`; false when one is not what it
// should be.
class Reader {
public:
    explicit Reader(const QSettings& file) : file_(file) {}

    // Any text is accepted here; a missing key leaves `into` as it was.
    void text(const char* key, std::string& into) const
    {
        if (file_.contains(QLatin1String(key)))
            into = toUtf8(file_.value(QLatin1String(key)).toString());
    }
    void number(const char* key, int& into)
    {
        // A missing key is no error, so a file without it still reads, with the default kept.
        if (!file_.contains(QLatin1String(key)))
            return;
        bool ok = false;
        // Text such as "12a" sets `into` to 0 and ok to false; the 0 does no harm, as readSettings
        // then drops the whole result.
        into = file_.value(QLatin1String(key)).toString().toInt(&ok);
        // Once false it stays false, so a later good value does not hide an earlier bad one.
        ok_ = ok_ && ok;
    }
    void codec(const char* key, VideoCodec& into)
    {
        if (!file_.contains(QLatin1String(key)))
            return;
        const std::optional<VideoCodec> codec = codecNamed(file_.value(QLatin1String(key)).toString());
        ok_ = ok_ && codec.has_value();
        // An unknown name keeps the codec already there, but the reading still counts as failed.
        into = codec.value_or(into);
    }
    bool ok() const { return ok_; }

private:
    // Only a reference, so the QSettings object must outlive the reader.
    const QSettings& file_;
    bool ok_ = true;
};

}  // namespace

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/varnok/varnok.conf");
}

SettingsRead readSettings(const QString& path, const StoredSettings& defaults, const TForm1& form)
{
    const QFileInfo info(path);
    // QSettings takes a missing file for an empty one without an error. Asking first lets the
    // caller tell the two apart: no file gives neither settings nor a problem.
    if (!info.exists())
        return {};
    if (!info.isReadable())
        return {std::nullopt, "無法讀取"};
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return {std::nullopt, "格式損壞"};
    StoredSettings settings = defaults;
    // A reference into `settings`, so what is read through it is part of the result.
    RememberedSettings& w = settings.window;
    Reader read(file);
    read.text("window/saveFolder", w.saveFolder);
    read.text("window/host", w.host);
    read.text("window/message", w.message);
    read.text("window/recordingSeconds", w.recordingSeconds);
    read.text("window/snapshotMs", w.snapshotMs);
    read.number("window/previewRate", w.previewRate);
    read.number("window/detectRate", w.detectRate);
    read.number("window/sensitivity", w.sensitivity);
    read.number("camera/driverIndex", w.camera.driverIndex);
    read.number("camera/width", w.camera.frameSize.width);
    read.number("camera/height", w.camera.frameSize.height);
    read.codec("camera/compressor", w.camera.compression.codec);
    read.number("camera/quality", w.camera.compression.quality);
    read.text("programs/messenger", settings.messenger);
    read.text("programs/onEvent", settings.onEvent);
    // Checked after all values are in, since the fit is judged on the whole set and the form.
    if (!read.ok() || !fitsTheWindow(w, form))
        return {std::nullopt, "數值不合"};
    return {settings, {}};
}

bool writeSettings(const QString& path, const StoredSettings& settings)
{
    QSettings file(path, QSettings::IniFormat);
    const RememberedSettings& w = settings.window;
    file.setValue(QStringLiteral("window/saveFolder"), toQString(w.saveFolder));
    file.setValue(QStringLiteral("window/host"), toQString(w.host));
    file.setValue(QStringLiteral("window/message"), toQString(w.message));
    file.setValue(QStringLiteral("window/recordingSeconds"), toQString(w.recordingSeconds));
    file.setValue(QStringLiteral("window/snapshotMs"), toQString(w.snapshotMs));
    file.setValue(QStringLiteral("window/previewRate"), w.previewRate);
    file.setValue(QStringLiteral("window/detectRate"), w.detectRate);
    file.setValue(QStringLiteral("window/sensitivity"), w.sensitivity);
    file.setValue(QStringLiteral("camera/driverIndex"), w.camera.driverIndex);
    file.setValue(QStringLiteral("camera/width"), w.camera.frameSize.width);
    file.setValue(QStringLiteral("camera/height"), w.camera.frameSize.height);
    file.setValue(QStringLiteral("camera/compressor"), codecName(w.camera.compression.codec));
    file.setValue(QStringLiteral("camera/quality"), w.camera.compression.quality);
    file.setValue(QStringLiteral("programs/messenger"), toQString(settings.messenger));
    file.setValue(QStringLiteral("programs/onEvent"), toQString(settings.onEvent));
    // Writes now instead of in the destructor, so that the status below tells whether the writing
    // worked.
    file.sync();
    return file.status() == QSettings::NoError;
}

}  // namespace varnok
