/*
 * Starts from the user's own folders and replaces them with the service manager's where its
 * variables name any. The two variables are looked at apart: with only STATE_DIRECTORY set, the
 * settings file stays the user's.
 */
#include "host/ProgramFolders.h"

#include "host/QtText.h"
#include "host/SettingsFile.h"

#include <QDir>

namespace varnok {
namespace {

// The first of a service manager's folders, which may list several.
std::filesystem::path givenFolder(const char* variable)
{
    const QString list = qEnvironmentVariable(variable);
    // "/etc/a:/etc/b" gives /etc/a. An unset or empty variable gives an empty path, which
    // fromEnvironment takes as not given.
    return std::filesystem::path(toUtf8(list.section(u':', 0, 0)));
}

std::string homeFolder()
{
    QString home = QDir::homePath();
    // A home of "/" already ends in the slash and must not get a second.
    if (!home.endsWith(u'/'))
        home += u'/';
    return toUtf8(home);
}

// $XDG_STATE_HOME/varnok, by default ~/.local/state/varnok.
std::filesystem::path userStateFolder()
{
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    const std::filesystem::path base = state.isEmpty() ? std::filesystem::path(toUtf8(QDir::homePath())) / ".local/state"
                                                       : std::filesystem::path(state.toStdString());
    return base / "varnok";
}

}  // namespace

ProgramFolders ProgramFolders::fromEnvironment()
{
    ProgramFolders folders{settingsPath(), userStateFolder(), homeFolder()};
    if (const std::filesystem::path configuration = givenFolder("CONFIGURATION_DIRECTORY"); !configuration.empty())
        folders.settingsFile = toQString((configuration / "varnok.conf").string());
    if (const std::filesystem::path state = givenFolder("STATE_DIRECTORY"); !state.empty()) {
        folders.state = state;
        folders.defaultSaveFolder = (state / "recordings").string() + "/";
    }
    return folders;
}

}  // namespace varnok
