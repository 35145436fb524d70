#include "host/CommandLine.h"

#include "alert/MqttAddress.h"
#include "alert/MqttTopics.h"
#include "alert/PasswordFile.h"
#include "host/SettingTable.h"
#include "host/QtText.h"
#include "capture/CameraCatalog.h"
#include "capture/NetworkAddress.h"
#include "record/FreeSpace.h"
#include "record/WritableFolder.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace varnok {
namespace {

constexpr const char* kUsageHint = "varnok --help lists the options";

// A command line the program cannot follow: the reason and where to look,
// on one line.
[[noreturn]] void refuseLine(const QString& reason)
{
    std::fprintf(stderr, "varnok: %s (%s)\n", toUtf8(reason).c_str(), kUsageHint);
    std::exit(2);
}

// What each option with a value that is not a setting wants, as its
// refusals say.
struct Wanted {
    const char* option;
    const char* value;
};
constexpr Wanted kWanted[] = {
    {"camera", "demo, a video file, a device path or an address"},
    {"mode", "snapshot, clip or compressed"},
    {"autostart", "snapshot, clip, compressed, monitor or off"},
};

// What `option` wants, when it takes a value; else null.
const char* wantedBy(const QString& option)
{
    const std::string name = toUtf8(option);
    if (const SettingRow* row = settingOfOption(name))
        return name == row->option.name ? row->option.wanted : nullptr;
    const auto found = std::find_if(std::begin(kWanted), std::end(kWanted),
                                    [&](const Wanted& wanted) { return name == wanted.option; });
    return found == std::end(kWanted) ? nullptr : found->value;
}

// `why`, when given, says what is wrong beyond not being what is wanted.
[[noreturn]] void refuse(const QString& option, const QString& value, const std::string& why = {})
{
    const std::string detail = why.empty() ? std::string() : " (" + why + ")";
    std::fprintf(stderr, "varnok: --%s wants %s%s, not '%s'\n", toUtf8(option).c_str(), wantedBy(option),
                 detail.c_str(), toUtf8(value).c_str());
    std::exit(2);
}

// The option's name when `argument` is a long option without its value
// joined on ("--pre-roll", not "--pre-roll=3"); else empty.
QString bareOption(const QString& argument)
{
    if (!argument.startsWith(QLatin1String("--")) || argument.contains(u'='))
        return {};
    return argument.mid(2);
}

// Qt takes whatever follows an option as its value, another option too, and
// says in its own words when nothing follows: either way the value was left
// out, and the line says what the option wants.
void refuseMissingValues(const QStringList& arguments, const QStringList& optionNames)
{
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
        const QString option = bareOption(arguments[i]);
        const char* wanted = wantedBy(option);
        if (!wanted)
            continue;
        const bool nothingFollows = i + 1 == arguments.size();
        const QString next = nothingFollows ? QString() : arguments[i + 1].section(u'=', 0, 0);
        if (nothingFollows || (next.startsWith(QLatin1String("--")) && optionNames.contains(next.mid(2)))) {
            std::fprintf(stderr, "varnok: --%s wants %s, and none was given\n", toUtf8(option).c_str(), wanted);
            std::exit(2);
        }
        ++i;  // its value
    }
}

std::optional<RecordingMode> recordingNamed(const QString& name)
{
    if (name == u"snapshot")
        return RecordingMode::Snapshots;
    if (name == u"clip")
        return RecordingMode::Clip;
    if (name == u"compressed")
        return RecordingMode::Compressed;
    return std::nullopt;
}

RecordingMode modeOption(const QString& value)
{
    if (const std::optional<RecordingMode> mode = recordingNamed(value))
        return *mode;
    refuse(QStringLiteral("mode"), value);
}

// The mode to record in from log-in; nothing to remove the entry.
std::optional<RecordingMode> autostartOption(const QString& value)
{
    if (value == u"off")
        return std::nullopt;
    if (value == u"monitor")
        return RecordingMode::None;
    if (const std::optional<RecordingMode> mode = recordingNamed(value))
        return mode;
    refuse(QStringLiteral("autostart"), value);
}

// Paths are kept absolute, so that the settings and the log-in entry mean
// the same file whatever folder the program is started from.
std::string absolute(const QString& path)
{
    return toUtf8(QFileInfo(path).absoluteFilePath());
}

// The demo and addresses stay as they are; files, devices and pipes are paths.
std::string cameraOption(const QString& source)
{
    if (source.isEmpty() || source == QLatin1String(CameraCatalog::kDemo) || source.contains(QStringLiteral("://")))
        return toUtf8(source);
    return absolute(source);
}

// The last of the pair given counts, so that a line can be extended to undo
// what it said first.
std::optional<bool> switchOption(const QCommandLineParser& parser, const QString& on, const QString& off)
{
    const QStringList given = parser.optionNames();
    const auto last = std::find_if(given.rbegin(), given.rend(),
                                   [&](const QString& name) { return name == on || name == off; });
    if (last == given.rend())
        return std::nullopt;
    return *last == on;
}

std::string wholeNumberValue(const SettingRow& row, const QString& value)
{
    bool number = false;
    const qulonglong whole = value.toULongLong(&number);
    if (!number || whole < row.least || whole > row.most)
        refuse(QLatin1String(row.option.name), value);
    return std::to_string(whole);
}

std::string decimalValue(const SettingRow& row, const QString& value)
{
    bool number = false;
    const double decimal = value.toDouble(&number);
    if (!number || !(decimal >= row.least && decimal <= row.most))
        refuse(QLatin1String(row.option.name), value);
    return decimalText(decimal);
}

// A program with a '/' is a path; a bare name is looked up on PATH.
std::string programValue(const SettingRow& row, const QString& program)
{
    if (program.trimmed().isEmpty())
        refuse(QLatin1String(row.option.name), program);
    return program.contains(u'/') ? absolute(program) : toUtf8(program);
}

std::string folderValue(const SettingRow& row, const QString& folder)
{
    const std::string path = absolute(folder);
    if (!canWriteIn(path))
        refuse(QLatin1String(row.option.name), folder);
    return path;
}

std::string mqttUrlValue(const SettingRow& row, const QString& value)
{
    const std::string url = toUtf8(value);
    try {
        parseMqttAddress(url);
    } catch (const std::invalid_argument& error) {
        // A password typed into the address is not echoed to the terminal's scrollback.
        refuse(QLatin1String(row.option.name), toQString(withoutPassword(url)), error.what());
    }
    return url;
}

std::string mqttNameValue(const SettingRow& row, const QString& value)
{
    const std::string name = toUtf8(value);
    if (!validMqttName(name))
        refuse(QLatin1String(row.option.name), value);
    return name;
}

// A file that cannot serve is refused here, where the user is there to hear
// it; one that goes wrong later only costs the login, not the monitoring.
std::string passwordFileValue(const SettingRow& row, const QString& value)
{
    const std::string path = absolute(value);
    try {
        readPasswordFile(path);
    } catch (const std::runtime_error& error) {
        refuse(QLatin1String(row.option.name), value, error.what());
    }
    return path;
}

// The value given, as the settings file holds it.
std::string settingValue(const SettingRow& row, const QString& value)
{
    switch (row.kind) {
    case SettingKind::Number:
        return wholeNumberValue(row, value);
    case SettingKind::Decimal:
        return decimalValue(row, value);
    case SettingKind::Program:
        return programValue(row, value);
    case SettingKind::Folder:
        return folderValue(row, value);
    case SettingKind::MqttUrl:
        return mqttUrlValue(row, value);
    case SettingKind::MqttName:
        return mqttNameValue(row, value);
    case SettingKind::PasswordFile:
        return passwordFileValue(row, value);
    case SettingKind::Text:
    case SettingKind::Flag:
    case SettingKind::Codec:
        break;
    }
    return toUtf8(value);
}

// The setting as given, when it is. Of a switch's two halves the last
// counts; --no-mqtt is an empty address.
std::optional<std::string> givenSetting(const QCommandLineParser& parser, const SettingRow& row)
{
    const QString name = QLatin1String(row.option.name);
    if (row.option.offName) {
        const std::optional<bool> on = switchOption(parser, name, QLatin1String(row.option.offName));
        if (!on)
            return std::nullopt;
        if (row.kind == SettingKind::Flag)
            return *on ? "true" : "false";
        if (!*on)
            return std::string();
    } else if (!parser.isSet(name)) {
        return std::nullopt;
    }
    return settingValue(row, parser.value(name));
}

// An option in its place in --help.
struct PlacedOption {
    int place;
    QCommandLineOption option;
};

QCommandLineOption optionOf(const SettingOption& o)
{
    const QString name = QLatin1String(o.name);
    const QString help = QString::fromUtf8(o.help);
    return o.valueName ? QCommandLineOption(name, help, QLatin1String(o.valueName)) : QCommandLineOption(name, help);
}

void placeSettingOptions(std::vector<PlacedOption>& options)
{
    for (const SettingRow& row : settingRows()) {
        const SettingOption& o = row.option;
        if (!o.name)
            continue;
        options.push_back({o.helpPlace, optionOf(o)});
        if (o.offName)
            options.push_back(
                {o.helpPlace, QCommandLineOption(QLatin1String(o.offName), QString::fromUtf8(o.offHelp))});
    }
}

}  // namespace

void refuseReserveBeyondDisk(const CommandLine& line, const std::string& saveFolder)
{
    const SettingRow& reserve = settingWithOption("reserve-mib");
    const auto given = line.given.find(reserve.key);
    if (given == line.given.end())
        return;
    const std::uint64_t bytes = std::stoull(given->second) << 20;
    const std::optional<std::uint64_t> disk = diskBytes(saveFolder);
    if (disk && bytes > *disk)
        refuse(QLatin1String(reserve.option.name), toQString(given->second),
               "the disk holding " + saveFolder + " holds only " + std::to_string(*disk >> 20) + " MiB");
}

CommandLine readCommandLine(const QCoreApplication& app)
{
    return readCommandLine(app.arguments());
}

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Varnok camera surveillance monitor"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // The settings' options are listed among these, each at its row's place.
    const QCommandLineOption camera(QStringLiteral("camera"),
                                    QStringLiteral("Camera at driver index 0: demo, a video file, a device path, "
                                                   "or an rtsp://, rtsps://, http:// or https:// address."),
                                    QStringLiteral("SOURCE"));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("Press 啟動 once the window is shown; the start-up notice goes to "
                                                  "the activity log instead of a box."));
    const QCommandLineOption monitor(QStringLiteral("monitor"),
                                     QStringLiteral("As --start, and tick 監控模式 once capture runs."));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("As --monitor, and tick a recording mode once monitoring is on: "
                                                 "snapshot, clip or compressed."),
                                  QStringLiteral("MODE"));
    const QCommandLineOption minimized(QStringLiteral("minimized"),
                                       QStringLiteral("Start hidden in the notification area (minimised where there "
                                                      "is none)."));
    const QCommandLineOption fresh(QStringLiteral("fresh"),
                                   QStringLiteral("Start from the default settings; the remembered ones are not "
                                                  "read."));
    const QCommandLineOption autostart(QStringLiteral("autostart"),
                                       QStringLiteral("Start monitoring at log-in, hidden in the notification area, "
                                                      "recording in MODE (snapshot, clip, compressed, or monitor "
                                                      "for none), with the other options given here; off removes "
                                                      "it. Then ends."),
                                       QStringLiteral("MODE"));
    std::vector<PlacedOption> placed{{0, camera},   {12, start},   {13, monitor},  {14, mode},
                                     {16, minimized}, {19, fresh}, {20, autostart}};
    placeSettingOptions(placed);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedOption& a, const PlacedOption& b) { return a.place < b.place; });
    QStringList optionNames{help.names() + version.names() + QStringList{QStringLiteral("help-all")}};
    for (const PlacedOption& option : placed) {
        parser.addOption(option.option);
        optionNames += option.option.names();
    }
    refuseMissingValues(arguments, optionNames);
    if (!parser.parse(arguments))
        refuseLine(parser.errorText());
    // Qt lists --help-all beside --help; this program has no options of Qt's to add.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        refuseLine(QStringLiteral("unexpected argument '%1' (a camera is given with --camera)")
                       .arg(parser.positionalArguments().first()));

    CommandLine line;
    line.firstCamera = cameraOption(parser.value(camera));
    for (const SettingRow& row : settingRows())
        if (row.option.name)
            if (std::optional<std::string> given = givenSetting(parser, row))
                line.given[row.key] = std::move(*given);
    if (parser.isSet(mode))
        line.unattended.mode = modeOption(parser.value(mode));
    line.unattended.monitor = parser.isSet(monitor) || line.unattended.mode != RecordingMode::None;
    line.unattended.start = parser.isSet(start) || line.unattended.monitor;
    line.minimized = parser.isSet(minimized);
    line.fresh = parser.isSet(fresh);
    if (parser.isSet(autostart))
        line.autostart = autostartOption(parser.value(autostart));
    return line;
}

}  // namespace varnok
