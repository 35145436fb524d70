/*
 * Turns the program's arguments into a CommandLine. readCommandLine declares the options, lets
 * QCommandLineParser split the line, and hands each value to a helper that checks and converts it.
 * Most helpers answer nullopt for an option that was not given, so that "not said" stays apart
 * from a value such as 0 or off. A value that cannot be used ends the process in refuse or
 * refuseLine with status 2, so a CommandLine that is returned has passed these checks.
 */
#include "app/CommandLine.h"

#include "alert/MqttAddress.h"
#include "alert/MqttTopics.h"
#include "alert/PasswordFile.h"
#include "app/Preferences.h"
#include "app/QtText.h"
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
    // The string from toUtf8 is a temporary that lives until the end of this statement, so its
    // c_str() holds for the whole call. Do not move the pointer into a variable of its own.
    std::fprintf(stderr, "varnok: %s (%s)\n", toUtf8(reason).c_str(), kUsageHint);
    // Status 2 marks a line that was refused, here and in refuse; --help ends with 0. std::exit
    // does not unwind the stack, so the locals of the callers are not destroyed.
    std::exit(2);
}

// Refuses one option's value. `option` comes without its dashes, which the format adds, and
// `wanted` completes the sentence: --mode foo prints "varnok: --mode wants snapshot, clip or
// compressed, not 'foo'". As it does not return, helpers may end on a call to it without a return
// value.
[[noreturn]] void refuse(const char* option, const QString& value, const std::string& wanted)
{
    std::fprintf(stderr, "varnok: --%s wants %s, not '%s'\n", option, wanted.c_str(), toUtf8(value).c_str());
    std::exit(2);
}

// The recording names that --mode and --autostart have in common. The match is exact, so "Clip"
// gives nullopt; the caller then refuses it with its own list of words, as the two options do not
// accept the same ones.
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
    // RecordingMode::None cannot come out of here, since recordingNamed has no word for it.
    // readCommandLine relies on that when it takes any mode other than None as a request to
    // monitor.
    if (const std::optional<RecordingMode> mode = recordingNamed(value))
        return *mode;
    refuse("mode", value, "snapshot, clip or compressed");
}

// The mode to record in from log-in; nothing to remove the entry.
std::optional<RecordingMode> autostartOption(const QString& value)
{
    // An empty result means off and nothing else: an unknown word does not come back as nullopt
    // but is refused at the end.
    if (value == u"off")
        return std::nullopt;
    // Monitoring without recording. This word belongs to --autostart alone; on the command line
    // itself the same is said with --monitor.
    if (value == u"monitor")
        return RecordingMode::None;
    if (const std::optional<RecordingMode> mode = recordingNamed(value))
        return mode;
    refuse("autostart", value, "snapshot, clip, compressed, monitor or off");
}

// Paths are kept absolute, so that the settings and the log-in entry mean
// the same file whatever folder the program is started from.
std::string absolute(const QString& path)
{
    // Resolved against the folder the program was started in, and without asking whether the file
    // exists: started in /home/u, clips/a.avi becomes /home/u/clips/a.avi. A caller that needs the
    // file to be there must check it itself.
    return toUtf8(QFileInfo(path).absoluteFilePath());
}

// A program with a '/' is a path; a bare name is looked up on PATH.
std::optional<std::string> programOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                         const char* name)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const QString program = parser.value(option);
    // The parser accepts an empty value, as in --messenger "", so it is caught here. Trimming
    // serves this test only; the value that is returned keeps its spaces.
    if (program.trimmed().isEmpty())
        refuse(name, program, "a program");
    // bin/notify started from /home/u becomes /home/u/bin/notify, while notify stays a bare name.
    // Making the bare name absolute would tie it to the current folder and defeat the PATH lookup.
    return program.contains(u'/') ? absolute(program) : toUtf8(program);
}

// The demo and addresses stay as they are; files, devices and pipes are paths.
std::string cameraOption(const QString& source)
{
    // An absent --camera arrives as an empty string and is passed on as one, so this helper needs
    // no optional. The "://" test comes before the path case because absolute() would put the
    // current folder in front of an address.
    if (source.isEmpty() || source == QLatin1String(CameraCatalog::kDemo) || source.contains(QStringLiteral("://")))
        return toUtf8(source);
    return absolute(source);
}

// The folder is tested while the line is read, so that an unusable one stops the program before it
// starts instead of at the first recording.
std::optional<std::string> saveFolderOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const QString folder = parser.value(option);
    const std::string path = absolute(folder);
    // The test runs on the absolute path, the same one that is returned, while the refusal quotes
    // the folder as it was typed.
    if (!canWriteIn(path))
        refuse("save-folder", folder, "a folder it can write in");
    return path;
}

// A whole number from `least` to `most`, when given.
std::optional<qulonglong> wholeNumberOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                            qulonglong most, const char* wanted, qulonglong least = 0)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool number = false;
    // A failed conversion returns 0, which is a legal value for most of these options, so only the
    // flag tells the two apart. Text such as 1.5 or 10d clears it, as does a number too large for
    // the type.
    const qulonglong whole = parser.value(option).toULongLong(&number);
    // Both ends of the range are allowed. The option's name for the message is taken from the
    // option itself, so it cannot differ from the one declared.
    if (!number || whole < least || whole > most)
        refuse(toUtf8(option.names().first()).c_str(), parser.value(option), wanted);
    return whole;
}

// Separate from wholeNumberOption because a fraction is allowed here: 0.5 keeps half a GiB.
std::optional<double> keepGiBOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool number = false;
    const double gib = parser.value(option).toDouble(&number);
    if (!number || !(gib >= 0 && gib <= kMostKeptGiB))
        refuse("keep-gib", parser.value(option), "a number of GiB");
    return gib;
}

// The last of the pair given counts, so that a line can be extended to undo
// what it said first.
std::optional<bool> switchOption(const QCommandLineParser& parser, const QString& on, const QString& off)
{
    // optionNames() lists the options in the order they were given, repeats included, which
    // isSet() alone could not tell.
    const QStringList given = parser.optionNames();
    // Searched from the end: --light-guard --no-light-guard gives false, and one more
    // --light-guard after them gives true.
    const auto last = std::find_if(given.rbegin(), given.rend(),
                                   [&](const QString& name) { return name == on || name == off; });
    // Neither was given, which is not the same as off: the caller must be able to leave the
    // setting as it is.
    if (last == given.rend())
        return std::nullopt;
    return *last == on;
}

// The last of --mqtt and --no-mqtt counts; off is an empty address.
std::optional<std::string> mqttOption(const QCommandLineParser& parser, const QCommandLineOption& mqtt,
                                      const QCommandLineOption& noMqtt)
{
    // Each option is declared with a single name, so the first is the one that optionNames()
    // reports.
    const std::optional<bool> on = switchOption(parser, mqtt.names().first(), noMqtt.names().first());
    if (!on)
        return std::nullopt;
    // Returns before the address is looked at, so --mqtt with a bad address followed by --no-mqtt
    // is accepted as off. An empty string says off, nullopt says nothing was given.
    if (!*on)
        return std::string();
    const std::string url = toUtf8(parser.value(mqtt));
    try {
        // Called only for the exception it throws on an address it cannot read. The result is
        // dropped, and the address is kept as text.
        parseMqttAddress(url);
    } catch (const std::invalid_argument& error) {
        // A password typed into the address is not echoed to the terminal's scrollback.
        refuse("mqtt", toQString(withoutPassword(url)),
               std::string("mqtt://[user@]host[:port] or mqtts://... (") + error.what() + ")");
    }
    return url;
}

// The name becomes one level of the topics varnok/NAME/..., so a '/' would add a level, and '+'
// and '#' are wildcards that MQTT does not allow in a topic published to.
std::optional<std::string> mqttNameOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const std::string name = toUtf8(parser.value(option));
    if (!validMqttName(name))
        refuse("mqtt-name", parser.value(option), "one topic level, without '/', '+' or '#'");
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
        // Read only to learn whether it can be read; the password is dropped at once. The command
        // line carries the path, so the file must be read again when the password is needed.
        readPasswordFile(path);
    } catch (const std::runtime_error& error) {
        // The reader's own reason goes into the brackets, so that the user learns which condition
        // the file failed.
        refuse("mqtt-password-file", parser.value(option),
               std::string("a file of the user's alone holding the password (") + error.what() + ")");
    }
    return path;
}

}  // namespace

// Returns only for a line that can be followed; help, the version and each refusal end the process
// here. The order counts: the line is parsed first, then help and version are answered, and only
// then are values checked, so --help works even beside a bad value such as --mode foo.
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
    // An option must be in this list before parse() runs; one that is declared above but left out
    // here is refused as unknown.
    parser.addOptions({camera, reserve, keepDays, keepGiB, preRoll, keepScreenOn, letScreenSleep, lightGuard,
                       noLightGuard, minChanges, mqtt, noMqtt, mqttName, mqttPasswordFile, alertCooldown, start, monitor,
                       mode, saveFolder, minimized, messenger, onEvent, fresh, autostart});
    // parse() instead of process(), which would print errors in Qt's own form and exit by itself.
    // In return, help and version have to be answered by hand below.
    if (!parser.parse(app.arguments()))
        refuseLine(parser.errorText());
    // Qt lists --help-all beside --help; this program has no options of Qt's to add.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    // No option takes a bare argument, so a leftover word is most likely a camera given without
    // --camera, and the message points there.
    if (!parser.positionalArguments().isEmpty())
        refuseLine(QStringLiteral("unexpected argument '%1' (a camera is given with --camera)")
                       .arg(parser.positionalArguments().first()));

    CommandLine line;
    line.firstCamera = cameraOption(parser.value(camera));
    // MiB to bytes: 256 << 20 is 268435456. From 2^44 MiB up the shift would lose bits of a 64-bit
    // number, so kMostReserveMiB must stay below that.
    if (const auto mib = wholeNumberOption(parser, reserve, kMostReserveMiB, "a number of MiB"))
        line.diskReserve = *mib << 20;
    line.keepDays = wholeNumberOption(parser, keepDays, kMostKeptDays, "a whole number of days");
    line.keepGiB = keepGiBOption(parser, keepGiB);
    line.preRoll = wholeNumberOption(parser, preRoll, kMostPreRollSeconds, "a whole number of seconds from 0 to 10");
    // The order of the two names decides the meaning: the first is the one that yields true.
    line.keepScreenOn = switchOption(parser, keepScreenOn.names().first(), letScreenSleep.names().first());
    line.lightGuard = switchOption(parser, lightGuard.names().first(), noLightGuard.names().first());
    // The one count with a least value of its own: 0 changes in a row would be no condition at
    // all, so it is refused.
    line.requiredChanges =
        wholeNumberOption(parser, minChanges, kMostRequiredChanges, "a whole number of changes from 1 to 30", 1);
    line.mqtt = mqttOption(parser, mqtt, noMqtt);
    line.mqttName = mqttNameOption(parser, mqttName);
    line.mqttPasswordFile = passwordFileOption(parser, mqttPasswordFile);
    line.alertCooldown =
        wholeNumberOption(parser, alertCooldown, kMostAlertCooldown, "a whole number of seconds from 0 to 86400");
    // mode, monitor and start must be set in this order, as each is derived from the one before.
    // --mode clip alone gives monitor and start as well; --monitor gives start but no recording;
    // --start gives neither of the others.
    if (parser.isSet(mode))
        line.unattended.mode = modeOption(parser.value(mode));
    line.unattended.monitor = parser.isSet(monitor) || line.unattended.mode != RecordingMode::None;
    line.unattended.start = parser.isSet(start) || line.unattended.monitor;
    line.saveFolder = saveFolderOption(parser, saveFolder);
    line.minimized = parser.isSet(minimized);
    line.messenger = programOption(parser, messenger, "messenger");
    line.onEvent = programOption(parser, onEvent, "on-event");
    line.fresh = parser.isSet(fresh);
    // Touched only when the option is there, because autostartOption already uses its empty result
    // for off. Unconditionally calling it would also refuse the empty value of an absent option.
    if (parser.isSet(autostart))
        line.autostart = autostartOption(parser.value(autostart));
    return line;
}

}  // namespace varnok
