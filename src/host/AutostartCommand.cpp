/*
 * Carries out the autostart option and reports the outcome as a printed line and an exit status.
 * changeAutostart() either removes the entry or checks the disk reserve and goes on to
 * writeEntry(), which writes the entry first and the remembered settings second. Both paths take
 * the entry's location from autostartPath().
 */
#include "host/AutostartCommand.h"

#include "host/Autostart.h"
#include "host/ProgramFolders.h"
#include "host/QtText.h"
#include "host/RememberedOptions.h"
#include "capture/NetworkAddress.h"

#include <cstdio>

namespace varnok {
namespace {

// The command as it may be printed: quoted as the entry quotes it, so that
// a path with a space reads as one argument, and no password shows.
std::string shownCommand(const QStringList& arguments)
{
    std::string shown = "varnok";
    // The password is taken out before quoting, so withoutPassword() sees the argument as it was
    // given, without added backslashes.
    for (const QString& argument : arguments)
        shown += ' ' + toUtf8(quotedArgument(toQString(withoutPassword(toUtf8(argument)))));
    return shown;
}

// The entry's options are what the next plain start uses too.
bool rememberForNextStart(const CommandLine& options)
{
    SettingsValues given;
    rememberOptions(options, given);
    // With --fresh, or with no options to remember, the settings file is left as it is, and that
    // counts as success.
    if (options.fresh || given.empty())
        return true;
    FoundSettings found = findSettings(settingsPath(), false);
    // merge() adds only keys that are missing, so a given value wins over the file's: 5 given and
    // 3 remembered leaves 5.
    given.merge(found.values);
    return writeSettings(found.path, given);
}

int writeEntry(const CommandLine& options, RecordingMode mode, const QString& program)
{
    const QString path = autostartPath();
    const QStringList arguments = autostartArguments(options, mode);
    if (!writeAutostart(path, program, arguments)) {
        std::fprintf(stderr, "varnok: autostart entry not written: %s\n", toUtf8(path).c_str());
        return 1;
    }
    // A failure here returns 1 but leaves the new entry in place, hence the separate message.
    if (!rememberForNextStart(options)) {
        std::fprintf(stderr, "varnok: autostart entry written, but the settings not: %s\n",
                     toUtf8(settingsPath()).c_str());
        return 1;
    }
    std::printf("varnok: autostart entry written: %s: %s\n", toUtf8(path).c_str(), shownCommand(arguments).c_str());
    return 0;
}

int removeEntry()
{
    const QString path = autostartPath();
    const bool removed = removeAutostart(path);
    std::fprintf(removed ? stdout : stderr, "varnok: autostart entry %sremoved: %s\n", removed ? "" : "not ",
                 toUtf8(path).c_str());
    return removed ? 0 : 1;
}

}  // namespace

int changeAutostart(const CommandLine& options, const QString& program)
{
    // The outer optional must hold a value, as it is dereferenced unchecked; an empty inner one
    // means off.
    const std::optional<RecordingMode> mode = *options.autostart;
    if (!mode)
        return removeEntry();
    // This may end the program, so it runs before anything is written; removal does not need it.
    refuseReserveBeyondDisk(options, saveFolderToUse(options, findSettings(settingsPath(), options.fresh),
                                                     ProgramFolders::fromEnvironment().defaultSaveFolder));
    return writeEntry(options, *mode, program);
}

}  // namespace varnok
