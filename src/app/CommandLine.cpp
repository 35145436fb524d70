#include "app/CommandLine.h"

#include "app/QtText.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace varnok {
namespace {

constexpr const char* kUsageLine = "Usage: varnok [options]; varnok --help lists them";

// A command line the program cannot follow: the reason and the usage line.
[[noreturn]] void refuseLine(const QString& reason)
{
    std::fprintf(stderr, "varnok: %s\n%s\n", toUtf8(reason).c_str(), kUsageLine);
    std::exit(2);
}

[[noreturn]] void refuse(const char* option, const QString& value, const char* wanted)
{
    std::fprintf(stderr, "varnok: --%s wants %s, not '%s'\n", option, wanted, toUtf8(value).c_str());
    std::exit(2);
}

RecordingMode modeNamed(const QString& name, const char* option)
{
    if (name == u"snapshot")
        return RecordingMode::Snapshots;
    if (name == u"clip")
        return RecordingMode::Clip;
    if (name == u"compressed")
        return RecordingMode::Compressed;
    refuse(option, name, "snapshot, clip or compressed");
}

std::optional<std::string> programOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                         const char* name)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const QString program = parser.value(option);
    if (program.trimmed().isEmpty())
        refuse(name, program, "a program");
    return toUtf8(program);
}

}  // namespace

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
                                                    "save folder's disk (default 256)."),
                                     QStringLiteral("N"));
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
                                                      "for none); off removes it. Then ends."),
                                       QStringLiteral("MODE"));
    parser.addOptions({camera, reserve, start, monitor, mode, saveFolder, minimized, messenger, onEvent, fresh, autostart});
    if (!parser.parse(app.arguments()))
        refuseLine(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        refuseLine(QStringLiteral("unexpected argument '%1' (a camera is given with --camera)")
                       .arg(parser.positionalArguments().first()));

    CommandLine line;
    line.firstCamera = toUtf8(parser.value(camera));
    if (parser.isSet(reserve)) {
        bool number = false;
        const qulonglong mib = parser.value(reserve).toULongLong(&number);
        if (!number || mib > (1ull << 40))
            refuse("reserve-mib", parser.value(reserve), "a number of MiB");
        line.diskReserve = static_cast<std::uint64_t>(mib) << 20;
    }
    if (parser.isSet(mode))
        line.unattended.mode = modeNamed(parser.value(mode), "mode");
    line.unattended.monitor = parser.isSet(monitor) || line.unattended.mode != RecordingMode::None;
    line.unattended.start = parser.isSet(start) || line.unattended.monitor;
    if (parser.isSet(saveFolder)) {
        const QString folder = parser.value(saveFolder);
        if (!QFileInfo(folder).isDir())
            refuse("save-folder", folder, "an existing folder");
        line.saveFolder = toUtf8(folder);
    }
    line.minimized = parser.isSet(minimized);
    line.messenger = programOption(parser, messenger, "messenger");
    line.onEvent = programOption(parser, onEvent, "on-event");
    line.fresh = parser.isSet(fresh);
    if (parser.isSet(autostart)) {
        const QString value = parser.value(autostart);
        if (value == u"off")
            line.autostart = std::optional<RecordingMode>();
        else
            line.autostart = value == u"monitor" ? RecordingMode::None : modeNamed(value, "autostart");
    }
    return line;
}

}  // namespace varnok
