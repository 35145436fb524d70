#include "host/StoredSettings.h"

#include "alert/MqttAddress.h"
#include "alert/MqttTopics.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace varnok {
namespace {

namespace key = settingskey;

constexpr std::array<std::pair<VideoCodec, const char*>, 3> kCodecNames{{
    {VideoCodec::Mpeg4Part2, "mpeg4"},
    {VideoCodec::H264, "h264"},
    {VideoCodec::MotionJpeg, "mjpeg"},
}};

std::string codecName(VideoCodec codec)
{
    for (const auto& [known, name] : kCodecNames)
        if (known == codec)
            return name;
    return {};
}

std::optional<VideoCodec> codecNamed(const std::string& name)
{
    for (const auto& [codec, known] : kCodecNames)
        if (name == known)
            return codec;
    return std::nullopt;
}

std::optional<double> decimalIn(const std::string& text)
{
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

std::optional<bool> flagIn(const std::string& text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

bool validMqtt(const MqttChoice& mqtt)
{
    if (!mqtt.name.empty() && !validMqttName(mqtt.name))
        return false;
    try {
        if (!mqtt.url.empty())
            parseMqttAddress(mqtt.url);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

bool sensible(const Preferences& chosen)
{
    const RetentionLimits& kept = chosen.retention;
    return kept.days >= 0 && kept.gib >= 0 && std::isfinite(kept.gib) && chosen.reserveMiB >= 0 &&
           chosen.reserveMiB <= kMostReserveMiB && chosen.preRollSeconds >= 0 &&
           chosen.preRollSeconds <= kMostPreRollSeconds && chosen.requiredChanges >= 1 &&
           chosen.requiredChanges <= kMostRequiredChanges && chosen.alertCooldown >= 0 &&
           chosen.alertCooldown <= kMostAlertCooldown && validMqtt(chosen.mqtt);
}

std::optional<int> numberIn(const std::string& text)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// Reads the values over `into`; ok() is false once one is not what it
// should be.
class Reader {
public:
    explicit Reader(const SettingsValues& values) : values_(values) {}

    void text(const char* name, std::string& into) const
    {
        if (const auto found = values_.find(name); found != values_.end())
            into = found->second;
    }
    void number(const char* name, int& into)
    {
        if (const auto found = values_.find(name); found != values_.end())
            take(numberIn(found->second), into);
    }
    void decimal(const char* name, double& into)
    {
        if (const auto found = values_.find(name); found != values_.end())
            take(decimalIn(found->second), into);
    }
    void flag(const char* name, bool& into)
    {
        if (const auto found = values_.find(name); found != values_.end())
            take(flagIn(found->second), into);
    }
    void codec(const char* name, VideoCodec& into)
    {
        if (const auto found = values_.find(name); found != values_.end())
            take(codecNamed(found->second), into);
    }
    bool ok() const { return ok_; }

private:
    template <typename T>
    void take(const std::optional<T>& value, T& into)
    {
        ok_ = ok_ && value.has_value();
        into = value.value_or(into);
    }

    const SettingsValues& values_;
    bool ok_ = true;
};

}  // namespace

std::string decimalText(double number)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, number);
    return error == std::errc() ? std::string(text, end) : std::string();
}

SettingsValues valuesOf(const StoredSettings& settings)
{
    const RememberedSettings& w = settings.window;
    const Preferences& chosen = settings.preferences;
    return {
        {key::kSaveFolder, w.saveFolder},
        {key::kHost, w.host},
        {key::kMessage, w.message},
        {key::kRecordingSeconds, w.recordingSeconds},
        {key::kSnapshotMs, w.snapshotMs},
        {key::kPreviewRate, std::to_string(w.previewRate)},
        {key::kDetectRate, std::to_string(w.detectRate)},
        {key::kSensitivity, std::to_string(w.sensitivity)},
        {key::kCameraSource, settings.camera},
        {key::kDriverIndex, std::to_string(w.camera.driverIndex)},
        {key::kWidth, std::to_string(w.camera.frameSize.width)},
        {key::kHeight, std::to_string(w.camera.frameSize.height)},
        {key::kCompressor, codecName(w.camera.compression.codec)},
        {key::kQuality, std::to_string(w.camera.compression.quality)},
        {key::kMessenger, chosen.messenger},
        {key::kOnEvent, chosen.onEvent},
        {key::kKeepDays, std::to_string(chosen.retention.days)},
        {key::kKeepGiB, decimalText(chosen.retention.gib)},
        {key::kReserveMiB, std::to_string(chosen.reserveMiB)},
        {key::kPreRoll, std::to_string(chosen.preRollSeconds)},
        {key::kKeepScreenOn, chosen.keepScreenOn ? "true" : "false"},
        {key::kLightGuard, chosen.lightGuard ? "true" : "false"},
        {key::kRequiredChanges, std::to_string(chosen.requiredChanges)},
        {key::kMqttUrl, chosen.mqtt.url},
        {key::kMqttName, chosen.mqtt.name},
        {key::kMqttPasswordFile, chosen.mqtt.passwordFile},
        {key::kAlertCooldown, std::to_string(chosen.alertCooldown)},
    };
}

SettingsRead settingsFrom(const SettingsValues& values, const StoredSettings& defaults, const TForm1& form)
{
    StoredSettings settings = defaults;
    RememberedSettings& w = settings.window;
    Preferences& chosen = settings.preferences;
    Reader read(values);
    read.text(key::kSaveFolder, w.saveFolder);
    read.text(key::kHost, w.host);
    read.text(key::kMessage, w.message);
    read.text(key::kRecordingSeconds, w.recordingSeconds);
    read.text(key::kSnapshotMs, w.snapshotMs);
    read.number(key::kPreviewRate, w.previewRate);
    read.number(key::kDetectRate, w.detectRate);
    read.number(key::kSensitivity, w.sensitivity);
    read.text(key::kCameraSource, settings.camera);
    read.number(key::kDriverIndex, w.camera.driverIndex);
    read.number(key::kWidth, w.camera.frameSize.width);
    read.number(key::kHeight, w.camera.frameSize.height);
    read.codec(key::kCompressor, w.camera.compression.codec);
    read.number(key::kQuality, w.camera.compression.quality);
    read.text(key::kMessenger, chosen.messenger);
    read.text(key::kOnEvent, chosen.onEvent);
    read.number(key::kKeepDays, chosen.retention.days);
    read.decimal(key::kKeepGiB, chosen.retention.gib);
    read.number(key::kReserveMiB, chosen.reserveMiB);
    read.number(key::kPreRoll, chosen.preRollSeconds);
    read.flag(key::kKeepScreenOn, chosen.keepScreenOn);
    read.flag(key::kLightGuard, chosen.lightGuard);
    read.number(key::kRequiredChanges, chosen.requiredChanges);
    read.text(key::kMqttUrl, chosen.mqtt.url);
    read.text(key::kMqttName, chosen.mqtt.name);
    read.text(key::kMqttPasswordFile, chosen.mqtt.passwordFile);
    read.number(key::kAlertCooldown, chosen.alertCooldown);
    if (!read.ok() || !fitsTheWindow(w, form) || !sensible(chosen))
        return {std::nullopt, "數值不合"};
    return {settings, {}};
}

}  // namespace varnok
