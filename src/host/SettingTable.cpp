/*
 * Ties each setting's key, caption, kind, bounds and command-line option to the member of
 * StoredSettings that holds it, so that settings are read and written by one piece of code. Text
 * comes in through readSetting, which picks a valueIn overload by the member's type, checks the
 * value and only then stores it. settingText goes the other way through the textOf overloads.
 * Lookups by option name search the same rows, which never change.
 */
#include "host/SettingTable.h"

#include "alert/MqttAddress.h"
#include "alert/MqttTopics.h"
#include "host/StoredSettings.h"
#include "record/FreeSpace.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace varnok {
namespace {

// The member a path of members leads to, as a SettingField.
template <auto... Path>
auto& reach(StoredSettings& settings)
{
    // A left fold over the member pointers: &S::window, &W::saveFolder becomes
    // settings.window.saveFolder. Each step must name a member of the type the step before
    // reached. An instance is an ordinary function returning a reference, so the same row serves
    // for reading and for storing.
    return (settings.*....*Path);
}

// For numbers the table does not narrow: text that is no int is still refused by numberIn. A
// double holds both ends exactly.
constexpr double kAnyInt[] = {INT_MIN, INT_MAX};

using S = StoredSettings;
using P = Preferences;
using W = RememberedSettings;

// Each key must be unique and stay as it is, since remembered values are found by it; captions may
// repeat, as the camera's do. The two numbers after the kind are the least and most value, both
// included. Only int and double members are held against them, so the 0, 0 of a text, flag or
// codec row limits nothing. A row with {} for its option is not reached from the command line.
const std::array kRows{
    // What the window alone sets.
    SettingRow{"window/host", "主機", SettingKind::Text, 0, 0, &reach<&S::window, &W::host>, {}},
    SettingRow{"window/message", "訊息", SettingKind::Text, 0, 0, &reach<&S::window, &W::message>, {}},
    SettingRow{"window/recordingSeconds", "錄影秒數", SettingKind::Text, 0, 0,
               &reach<&S::window, &W::recordingSeconds>, {}},
    SettingRow{"window/snapshotMs", "快照間隔", SettingKind::Text, 0, 0, &reach<&S::window, &W::snapshotMs>, {}},
    SettingRow{"window/previewRate", "預覽速率", SettingKind::Number, kAnyInt[0], kAnyInt[1],
               &reach<&S::window, &W::previewRate>, {}},
    SettingRow{"window/detectRate", "偵測速率", SettingKind::Number, kAnyInt[0], kAnyInt[1],
               &reach<&S::window, &W::detectRate>, {}},
    SettingRow{"window/sensitivity", "門檻", SettingKind::Number, kAnyInt[0], kAnyInt[1],
               &reach<&S::window, &W::sensitivity>, {}},
    SettingRow{kCameraSourceKey, "攝影機", SettingKind::Text, 0, 0, &reach<&S::camera>, {}, true},
    SettingRow{"camera/driverIndex", "攝影機", SettingKind::Number, kAnyInt[0], kAnyInt[1],
               &reach<&S::window, &W::camera, &CameraChoice::driverIndex>, {}, true},
    SettingRow{"camera/width", "攝影機", SettingKind::Number, kAnyInt[0], kAnyInt[1],
               &reach<&S::window, &W::camera, &CameraChoice::frameSize, &FrameSize::width>, {}, true},
    SettingRow{"camera/height", "攝影機", SettingKind::Number, kAnyInt[0], kAnyInt[1],
               &reach<&S::window, &W::camera, &CameraChoice::frameSize, &FrameSize::height>, {}, true},
    SettingRow{"camera/compressor", "攝影機", SettingKind::Codec, 0, 0,
               &reach<&S::window, &W::camera, &CameraChoice::compression, &Compression::codec>, {}, true},
    SettingRow{"camera/quality", "攝影機", SettingKind::Number, kAnyInt[0], kAnyInt[1],
               &reach<&S::window, &W::camera, &CameraChoice::compression, &Compression::quality>, {}, true},

    // The command line's too.
    SettingRow{"window/saveFolder", "儲存路徑", SettingKind::Folder, 0, 0, &reach<&S::window, &W::saveFolder>,
               {"save-folder", "DIR", "Folder for snapshots and recordings.", "a folder it can write in",
                nullptr, nullptr, 15}},
    SettingRow{"programs/messenger", "警報訊息程式", SettingKind::Program, 0, 0,
               &reach<&S::preferences, &P::messenger>,
               {"messenger", "PROGRAM", "Program that sends the alert messages, in place of net (remembered).",
                "a program", nullptr, nullptr, 17}},
    SettingRow{"programs/onEvent", "事件程式", SettingKind::Program, 0, 0, &reach<&S::preferences, &P::onEvent>,
               {"on-event", "PROGRAM",
                "Program started at each event with the arguments EVENT STAMP [FILE] (remembered).", "a program",
                nullptr, nullptr, 18}},
    // Retention limits beyond these are typing errors.
    SettingRow{"retention/keepDays", "舊檔保留天數", SettingKind::Number, 0, 100000,
               &reach<&S::preferences, &P::retention, &RetentionLimits::days>,
               {"keep-days", "N",
                "Delete the program's own snapshots and recordings older than N days, oldest first; 0 for never "
                "(remembered).",
                "a whole number of days", nullptr, nullptr, 2}},
    SettingRow{"retention/keepGiB", "舊檔最多佔用", SettingKind::Decimal, 0, 1 << 20,
               &reach<&S::preferences, &P::retention, &RetentionLimits::gib>,
               {"keep-gib", "G",
                "Delete the program's own oldest snapshots and recordings until they hold at most G GiB together, G "
                "may be a decimal; 0 for no limit (remembered).",
                "a number of GiB", nullptr, nullptr, 3}},
    SettingRow{"disk/reserveMiB", "磁碟保留空間", SettingKind::Number, 0, kMostReserveMiB,
               &reach<&S::preferences, &P::reserveMiB>,
               {"reserve-mib", "N",
                "Free space in MiB that recordings and snapshots leave on the save folder's disk (default 256; "
                "remembered).",
                "a number of MiB", nullptr, nullptr, 1}},
    // The longest pre-roll: what the camera side keeps in memory grows with it.
    SettingRow{"recording/preRollSeconds", "變化前預錄", SettingKind::Number, 0, 10,
               &reach<&S::preferences, &P::preRollSeconds>,
               {"pre-roll", "S",
                "Recordings begin with the S seconds before the change, 0 to 10 (default 0; remembered).",
                "a whole number of seconds from 0 to 10", nullptr, nullptr, 4}},
    SettingRow{"display/keepScreenOn", "螢幕保持開啟", SettingKind::Flag, 0, 0,
               &reach<&S::preferences, &P::keepScreenOn>,
               {"keep-screen-on", nullptr,
                "Keep the display from blanking and locking while motion is watched, for a monitor on a wall "
                "(remembered).",
                nullptr, "no-keep-screen-on",
                "Let the display blank and lock as the desktop is set (the default; remembered).", 5}},
    SettingRow{"detection/lightGuard", "光線變化", SettingKind::Flag, 0, 0, &reach<&S::preferences, &P::lightGuard>,
               {"light-guard", nullptr,
                "A change of light (a lamp, clouds, the camera's exposure) is not motion: the reference is sampled "
                "again instead (remembered).",
                nullptr, "no-light-guard", "Every change counts, light or motion (the default; remembered).", 6}},
    // Past this many changes in a row, a real intruder has left before the
    // response acts.
    SettingRow{"detection/minChanges", "連續變化次數", SettingKind::Number, 1, 30,
               &reach<&S::preferences, &P::requiredChanges>,
               {"min-changes", "N",
                "React only after N measurements in a row were changes, 1 to 30 (default 1; remembered).",
                "a whole number of changes from 1 to 30", nullptr, nullptr, 7}},
    SettingRow{"mqtt/url", "MQTT 伺服器", SettingKind::MqttUrl, 0, 0,
               &reach<&S::preferences, &P::mqtt, &MqttChoice::url>,
               {"mqtt", "URL",
                "Tell a home-automation system what happens through the MQTT broker at URL: "
                "mqtt://[user@]host[:port], or mqtts:// for TLS; the password comes from --mqtt-password-file or "
                "the desktop's keyring (remembered).",
                "mqtt://[user@]host[:port] or mqtts://...", "no-mqtt", "No MQTT broker (the default; remembered).", 8}},
    SettingRow{"mqtt/name", "MQTT 名稱", SettingKind::MqttName, 0, 0,
               &reach<&S::preferences, &P::mqtt, &MqttChoice::name>,
               {"mqtt-name", "NAME",
                "The monitor's name in its topics varnok/NAME/... (default: the host name; remembered).",
                "one topic level, without '/', '+' or '#'", nullptr, nullptr, 9}},
    SettingRow{"mqtt/passwordFile", "MQTT 密碼檔", SettingKind::PasswordFile, 0, 0,
               &reach<&S::preferences, &P::mqtt, &MqttChoice::passwordFile>,
               {"mqtt-password-file", "FILE",
                "The MQTT password is the first line of FILE, which only the user may read (remembered as a path).",
                "a file of the user's alone holding the password", nullptr, nullptr, 10}},
    // A day between two alerts of a kind is as long as anyone waits.
    SettingRow{"alerts/cooldownSeconds", "警告間隔", SettingKind::Number, 0, 86400,
               &reach<&S::preferences, &P::alertCooldown>,
               {"alert-cooldown", "S",
                "The warning and recording-end messages and the change event (hook and MQTT) go at most once per S "
                "seconds each, 0 to 86400 (default 0; remembered).",
                "a whole number of seconds from 0 to 86400", nullptr, nullptr, 11}},
};

// Used in both directions, so a name changed here makes values remembered under the old name
// refused. A further codec needs a row and a larger array size.
constexpr std::array<std::pair<VideoCodec, const char*>, 3> kCodecNames{{
    {VideoCodec::Mpeg4Part2, "mpeg4"},
    {VideoCodec::H264, "h264"},
    {VideoCodec::MotionJpeg, "mjpeg"},
}};

// A codec without a row gives empty text, which valueIn refuses when it is read back.
std::string codecName(VideoCodec codec)
{
    for (const auto& [known, name] : kCodecNames)
        if (known == codec)
            return name;
    return {};
}

// The number in the text, or nothing unless the whole text is that number. from_chars skips no
// leading space and takes no plus sign, and it ignores the locale, so a decimal is always written
// with a point.
template <typename Number>
std::optional<Number> numberIn(const std::string& text)
{
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The second test refuses what is left over: "12x" stops at the x. The first catches empty
    // text and, for an int, 99999999999, which does not fit.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// Only whether the address parses matters here; the parsed parts are dropped. An exception other
// than std::invalid_argument goes on to the caller.
bool validMqttUrl(const std::string& url)
{
    try {
        // Empty means no MQTT and is a valid choice, so it is not parsed.
        if (!url.empty())
            parseMqttAddress(url);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// Only the two MQTT kinds have a form to check. Folders, programs and the password file pass as
// any text, whether or not they exist on the disk.
bool validText(const SettingRow& row, const std::string& text)
{
    if (row.kind == SettingKind::MqttUrl)
        return validMqttUrl(text);
    if (row.kind == SettingKind::MqttName)
        return text.empty() || validMqttName(text);
    return true;
}

// The last parameter carries no data: it picks the overload by the type of the member, which a
// return type alone could not do. A new member type needs an overload here, or readSetting does
// not compile.
std::optional<std::string> valueIn(const SettingRow& row, const std::string& text, std::type_identity<std::string>)
{
    return validText(row, text) ? std::optional(text) : std::nullopt;
}

std::optional<int> valueIn(const SettingRow& row, const std::string& text, std::type_identity<int>)
{
    const std::optional<int> number = numberIn<int>(text);
    // Out of range is refused, not brought to the nearest bound: with bounds 1 to 30, "30" passes
    // and "31" gives nothing.
    return number && *number >= row.least && *number <= row.most ? number : std::nullopt;
}

std::optional<double> valueIn(const SettingRow& row, const std::string& text, std::type_identity<double>)
{
    const std::optional<double> number = numberIn<double>(text);
    // from_chars also reads "inf" and "nan" as doubles, and neither may become a setting.
    return number && std::isfinite(*number) && *number >= row.least && *number <= row.most ? number : std::nullopt;
}

// Exactly these two words, in lower case: "1", "yes" and "True" are refused.
std::optional<bool> valueIn(const SettingRow&, const std::string& text, std::type_identity<bool>)
{
    if (text == "true" || text == "false")
        return text == "true";
    return std::nullopt;
}

// Matches the names of kCodecNames to the letter, so "H264" is refused.
std::optional<VideoCodec> valueIn(const SettingRow&, const std::string& text, std::type_identity<VideoCodec>)
{
    for (const auto& [codec, known] : kCodecNames)
        if (text == known)
            return codec;
    return std::nullopt;
}

// The counterparts of the valueIn overloads, one for each type a member may have; what is written
// here must be in the form that valueIn reads.
std::string textOf(const std::string& value) { return value; }
std::string textOf(int value) { return std::to_string(value); }
std::string textOf(double value) { return decimalText(value); }
std::string textOf(bool value) { return value ? "true" : "false"; }
std::string textOf(VideoCodec value) { return codecName(value); }

}  // namespace

// A view of the table itself, valid as long as the program runs.
std::span<const SettingRow> settingRows()
{
    return kRows;
}

// The name comes without its leading dashes. The on and off forms lead to the same row, "mqtt" and
// "no-mqtt" for one, so a caller must compare the name itself to know which was given.
const SettingRow* settingOfOption(std::string_view name)
{
    // Option names may be null, and comparing a string_view with a null pointer is undefined,
    // hence the test before each comparison.
    for (const SettingRow& row : kRows)
        if ((row.option.name && name == row.option.name) || (row.option.offName && name == row.option.offName))
            return &row;
    return nullptr;
}

// For names written in the code, such as "save-folder" in saveFolderToUse: one without a row is a
// mistake in the program, so it throws. For names a user typed, settingOfOption answers with null
// instead.
const SettingRow& settingWithOption(std::string_view name)
{
    if (const SettingRow* row = settingOfOption(name))
        return *row;
    throw std::logic_error("no setting has the option --" + std::string(name));
}

std::string settingText(const SettingRow& row, const StoredSettings& settings)
{
    // The row's function takes settings it may change, so a const one cannot be passed; the copy
    // is read in its place.
    StoredSettings copy = settings;
    return std::visit([&copy](auto field) { return textOf(field(copy)); }, row.field);
}

// False means the text was refused and the settings are untouched, so the value held before, such
// as a default, stays in force.
bool readSetting(const SettingRow& row, const std::string& text, StoredSettings& settings)
{
    return std::visit(
        [&](auto field) {
            using Value = std::remove_reference_t<decltype(field(settings))>;
            // The row's function returns a reference; Value is the type behind it, and its tag
            // picks the valueIn overload.
            const std::optional<Value> value = valueIn(row, text, std::type_identity<Value>{});
            if (value)
                field(settings) = *value;
            return value.has_value();
        },
        row.field);
}

// The shortest text that reads back as the very same double, with a point in any locale: 0.1 gives
// "0.1" and 2.0 gives "2". So a value does not drift by being saved and read again.
std::string decimalText(double number)
{
    // The longest such text has 24 characters, as in -2.2250738585072014e-308, so 32 are enough.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, number);
    // to_chars writes no closing null, so the string is built from the two ends.
    return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace varnok
