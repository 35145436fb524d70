#include "host/CommandLine.h"

#include "alert/MqttAddress.h"
#include "alert/MqttTopics.h"
#include "alert/PasswordFile.h"
#include "host/Preferences.h"
#include "host/QtText.h"
#include "capture/CameraCatalog.h"
#include "capture/NetworkAddress.h"
#include "record/WritableFolder.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

// What each option with a value wants, as its refusals say.
struct Wanted {
    const char* option;
    const char* value;
};
constexpr Wanted kWanted[] = {
    {"camera", "demo, a video file, a device path or an address"},
    {"reserve-mib", "a number of MiB"},
    {"keep-days", "a whole number of days"},
    {"keep-gib", "a number of GiB"},
    {"pre-roll", "a whole number of seconds from 0 to 10"},
    {"min-changes", "a whole number of changes from 1 to 30"},
    {"mqtt", "mqtt://[user@]host[:port] or mqtts://..."},
    {"mqtt-name", "one topic level, without '/', '+' or '#'"},
    {"mqtt-password-file", "a file of the user's alone holding the password"},
    {"alert-cooldown", "a whole number of seconds from 0 to 86400"},
    {"mode", "snapshot, clip or compressed"},
    {"save-folder", "a folder it can write in"},
    {"messenger", "a program"},
    {"on-event", "a program"},
    {"autostart", "snapshot, clip, compressed, monitor or off"},
};

const Wanted* wantedBy(const QString& option)
{
    const auto found = std::find_if(std::begin(kWanted), std::end(kWanted),
                                    [&](const Wanted& wanted) { return option == QLatin1String(wanted.option); });
    return found == std::end(kWanted) ? nullptr : found;
}

// `why`, when given, says what is wrong beyond not being what is wanted.
[[noreturn]] void refuse(const QString& option, const QString& value, const std::string& why = {})
{
    const std::string detail = why.empty() ? std::string() : " (" + why + ")";
    std::fprintf(stderr, "varnok: --%s wants %s%s, not '%s'\n", toUtf8(option).c_str(), wantedBy(option)->value,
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
        const Wanted* wanted = wantedBy(bareOption(arguments[i]));
        if (!wanted)
            continue;
        const bool nothingFollows = i + 1 == arguments.size();
        const QString next = nothingFollows ? QString() : arguments[i + 1].section(u'=', 0, 0);
        if (nothingFollows || (next.startsWith(QLatin1String("--")) && optionNames.contains(next.mid(2)))) {
            std::fprintf(stderr, "varnok: --%s wants %s, and none was given\n", wanted->option, wanted->value);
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

// A program with a '/' is a path; a bare name is looked up on PATH.
std::optional<std::string> programOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const QString program = parser.value(option);
    if (program.trimmed().isEmpty())
        refuse(option.names().first(), program);
    return program.contains(u'/') ? absolute(program) : toUtf8(program);
}

// The demo and addresses stay as they are; files, devices and pipes are paths.
std::string cameraOption(const QString& source)
{
    if (source.isEmpty() || source == QLatin1String(CameraCatalog::kDemo) || source.contains(QStringLiteral("://")))
        return toUtf8(source);
    return absolute(source);
}

std::optional<std::string> saveFolderOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const QString folder = parser.value(option);
    const std::string path = absolute(folder);
    if (!canWriteIn(path))
        refuse(option.names().first(), folder);
    return path;
}

// A whole number from `least` to `most`, when given.
std::optional<qulonglong> wholeNumberOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                            qulonglong most, qulonglong least = 0)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool number = false;
    const qulonglong whole = parser.value(option).toULongLong(&number);
    if (!number || whole < least || whole > most)
        refuse(option.names().first(), parser.value(option));
    return whole;
}

std::optional<double> keepGiBOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool number = false;
    const double gib = parser.value(option).toDouble(&number);
    if (!number || !(gib >= 0 && gib <= kMostKeptGiB))
        refuse(option.names().first(), parser.value(option));
    return gib;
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

// The last of --mqtt and --no-mqtt counts; off is an empty address.
std::optional<std::string> mqttOption(const QCommandLineParser& parser, const QCommandLineOption& mqtt,
                                      const QCommandLineOption& noMqtt)
{
    const std::optional<bool> on = switchOption(parser, mqtt.names().first(), noMqtt.names().first());
    if (!on)
        return std::nullopt;
    if (!*on)
        return std::string();
    const std::string url = toUtf8(parser.value(mqtt));
    try {
        parseMqttAddress(url);
    } catch (const std::invalid_argument& error) {
        // A password typed into the address is not echoed to the terminal's scrollback.
        refuse(mqtt.names().first(), toQString(withoutPassword(url)), error.what());
    }
    return url;
}

std::optional<std::string> mqttNameOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const std::string name = toUtf8(parser.value(option));
    if (!validMqttName(name))
        refuse(option.names().first(), parser.value(option));
    return name;
}

// A file that cannot serve is refused here, where the user is there to hear
// it; one that goes wrong later only costs the login, not the monitoring.
std::optional<std::string> passwordFileOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const std::string path = absolute(parser.value(option));
    try {
        readPasswordFile(path);
    } catch (const std::runtime_error& error) {
        refuse(option.names().first(), parser.value(option), error.what());
    }
    return path;
}

}  // namespace

void refuseReserveBeyondDisk(const CommandLine& line, const std::string& saveFolder)
{
    const std::optional<std::uint64_t> disk = diskBytes(saveFolder);
    if (line.diskReserve && disk && *line.diskReserve > *disk)
        refuse(QStringLiteral("reserve-mib"), QString::number(*line.diskReserve >> 20),
               "the disk holding " + saveFolder + " holds only " + std::to_string(*disk >> 20) + " MiB");
}

CommandLine readCommandLine(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Varnok camera surveillance monitor"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption camera(QStringLiteral("camera"),
                                    QStringLiteral("Camera at driver index 0: demo, a video file, a device path, "
                                                   "or an rtsp://, rtsps://, http:// or https:// address."),
                                    QStringLiteral("SOURCE"));
    const QCommandLineOption reserve(QStringLiteral("reserve-mib"),
                                     QStringLiteral("Free space in MiB that recordings and snapshots leave on the "
                                                    "save folder's disk (default 256; remembered)."),
                                     QStringLiteral("N"));
    const QCommandLineOption keepDays(QStringLiteral("keep-days"),
                                      QStringLiteral("Delete the program's own snapshots and recordings older than N "
                                                     "days, oldest first; 0 for never (remembered)."),
                                      QStringLiteral("N"));
    const QCommandLineOption keepGiB(QStringLiteral("keep-gib"),
                                     QStringLiteral("Delete the program's own oldest snapshots and recordings until "
                                                    "they hold at most G GiB together, G may be a decimal; 0 for no "
                                                    "limit (remembered)."),
                                     QStringLiteral("G"));
    const QCommandLineOption preRoll(QStringLiteral("pre-roll"),
                                     QStringLiteral("Recordings begin with the S seconds before the change, 0 to 10 "
                                                    "(default 0; remembered)."),
                                     QStringLiteral("S"));
    const QCommandLineOption keepScreenOn(QStringLiteral("keep-screen-on"),
                                          QStringLiteral("Keep the display from blanking and locking while motion is "
                                                         "watched, for a monitor on a wall (remembered)."));
    const QCommandLineOption letScreenSleep(QStringLiteral("no-keep-screen-on"),
                                            QStringLiteral("Let the display blank and lock as the desktop is set "
                                                           "(the default; remembered)."));
    const QCommandLineOption lightGuard(QStringLiteral("light-guard"),
                                        QStringLiteral("A change of light (a lamp, clouds, the camera's exposure) is "
                                                       "not motion: the reference is sampled again instead "
                                                       "(remembered)."));
    const QCommandLineOption noLightGuard(QStringLiteral("no-light-guard"),
                                          QStringLiteral("Every change counts, light or motion (the default; "
                                                         "remembered)."));
    const QCommandLineOption minChanges(QStringLiteral("min-changes"),
                                        QStringLiteral("React only after N measurements in a row were changes, 1 to "
                                                       "30 (default 1; remembered)."),
                                        QStringLiteral("N"));
    const QCommandLineOption mqtt(QStringLiteral("mqtt"),
                                  QStringLiteral("Tell a home-automation system what happens through the MQTT broker "
                                                 "at URL: mqtt://[user@]host[:port], or mqtts:// for TLS; the "
                                                 "password comes from --mqtt-password-file or the desktop's keyring "
                                                 "(remembered)."),
                                  QStringLiteral("URL"));
    const QCommandLineOption noMqtt(QStringLiteral("no-mqtt"),
                                    QStringLiteral("No MQTT broker (the default; remembered)."));
    const QCommandLineOption mqttName(QStringLiteral("mqtt-name"),
                                      QStringLiteral("The monitor's name in its topics varnok/NAME/... (default: the "
                                                     "host name; remembered)."),
                                      QStringLiteral("NAME"));
    const QCommandLineOption mqttPasswordFile(QStringLiteral("mqtt-password-file"),
                                              QStringLiteral("The MQTT password is the first line of FILE, which "
                                                             "only the user may read (remembered as a path)."),
                                              QStringLiteral("FILE"));
    const QCommandLineOption alertCooldown(QStringLiteral("alert-cooldown"),
                                           QStringLiteral("The warning and recording-end messages and the change "
                                                          "event (hook and MQTT) go at most once per S seconds "
                                                          "each, 0 to 86400 (default 0; remembered)."),
                                           QStringLiteral("S"));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("Press 啟動 once the window is shown; the start-up notice goes to "
                                                  "the activity log instead of a box."));
    const QCommandLineOption monitor(QStringLiteral("monitor"),
                                     QStringLiteral("As --start, and tick 監控模式 once capture runs."));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("As --monitor, and tick a recording mode once monitoring is on: "
                                                 "snapshot, clip or compressed."),
                                  QStringLiteral("MODE"));
    const QCommandLineOption saveFolder(QStringLiteral("save-folder"),
                                        QStringLiteral("Folder for snapshots and recordings."), QStringLiteral("DIR"));
    const QCommandLineOption minimized(QStringLiteral("minimized"),
                                       QStringLiteral("Start hidden in the notification area (minimised where there "
                                                      "is none)."));
    const QCommandLineOption messenger(QStringLiteral("messenger"),
                                       QStringLiteral("Program that sends the alert messages, in place of net "
                                                      "(remembered)."),
                                       QStringLiteral("PROGRAM"));
    const QCommandLineOption onEvent(QStringLiteral("on-event"),
                                     QStringLiteral("Program started at each event with the arguments EVENT STAMP "
                                                    "[FILE] (remembered)."),
                                     QStringLiteral("PROGRAM"));
    const QCommandLineOption fresh(QStringLiteral("fresh"),
                                   QStringLiteral("Start from the default settings; the remembered ones are not read."));
    const QCommandLineOption autostart(QStringLiteral("autostart"),
                                       QStringLiteral("Start monitoring at log-in, hidden in the notification area, "
                                                      "recording in MODE (snapshot, clip, compressed, or monitor "
                                                      "for none), with the other options given here; off removes "
                                                      "it. Then ends."),
                                       QStringLiteral("MODE"));
    const QList<QCommandLineOption> options{camera, reserve, keepDays, keepGiB, preRoll, keepScreenOn, letScreenSleep,
                                            lightGuard, noLightGuard, minChanges, mqtt, noMqtt, mqttName,
                                            mqttPasswordFile, alertCooldown, start, monitor, mode, saveFolder, minimized,
                                            messenger, onEvent, fresh, autostart};
    parser.addOptions(options);
    QStringList optionNames{help.names() + version.names() + QStringList{QStringLiteral("help-all")}};
    for (const QCommandLineOption& option : options)
        optionNames += option.names();
    refuseMissingValues(app.arguments(), optionNames);
    if (!parser.parse(app.arguments()))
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
    if (const auto mib = wholeNumberOption(parser, reserve, kMostReserveMiB))
        line.diskReserve = *mib << 20;
    line.keepDays = wholeNumberOption(parser, keepDays, kMostKeptDays);
    line.keepGiB = keepGiBOption(parser, keepGiB);
    line.preRoll = wholeNumberOption(parser, preRoll, kMostPreRollSeconds);
    line.keepScreenOn = switchOption(parser, keepScreenOn.names().first(), letScreenSleep.names().first());
    line.lightGuard = switchOption(parser, lightGuard.names().first(), noLightGuard.names().first());
    line.requiredChanges = wholeNumberOption(parser, minChanges, kMostRequiredChanges, 1);
    line.mqtt = mqttOption(parser, mqtt, noMqtt);
    line.mqttName = mqttNameOption(parser, mqttName);
    line.mqttPasswordFile = passwordFileOption(parser, mqttPasswordFile);
    line.alertCooldown = wholeNumberOption(parser, alertCooldown, kMostAlertCooldown);
    if (parser.isSet(mode))
        line.unattended.mode = modeOption(parser.value(mode));
    line.unattended.monitor = parser.isSet(monitor) || line.unattended.mode != RecordingMode::None;
    line.unattended.start = parser.isSet(start) || line.unattended.monitor;
    line.saveFolder = saveFolderOption(parser, saveFolder);
    line.minimized = parser.isSet(minimized);
    line.messenger = programOption(parser, messenger);
    line.onEvent = programOption(parser, onEvent);
    line.fresh = parser.isSet(fresh);
    if (parser.isSet(autostart))
        line.autostart = autostartOption(parser.value(autostart));
    return line;
}

}  // namespace varnok
