// The setting table drives the command line, the settings file and the
// autostart entry: a setting given on the command line is in the file as
// the file has always held it, and the entry gives it back the same.
#include "host/Autostart.h"
#include "host/RememberedOptions.h"
#include "host/StoredSettings.h"
#include "support/KeptRun.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace varnok::test {
namespace {

CommandLine lineOf(const QStringList& arguments)
{
    return readCommandLine(QStringList{QStringLiteral("varnok")} + arguments);
}

struct Case {
    QStringList arguments;
    const char* key;
    std::string inFile;  // as the file has always held it
};

TEST(SettingTable, EachSettingGivenComesBackTheSameThroughTheFileAndTheAutostartEntry)
{
    TempFolder folder;
    const fs::path saveFolder = folder.path() / "前門 recordings";
    fs::create_directory(saveFolder);
    const fs::path password = folder.path() / "mqtt password";
    std::ofstream(password) << "s3cret\n";
    fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path file = folder.path() / "varnok.conf";
    const auto q = [](const fs::path& path) { return qPath(path); };
    const std::vector<Case> cases{
        {{"--save-folder", q(saveFolder)}, "window/saveFolder", saveFolder.string()},
        {{"--messenger", "notify"}, "programs/messenger", "notify"},
        {{"--on-event", "/bin/true"}, "programs/onEvent", "/bin/true"},
        {{"--keep-days", "030"}, "retention/keepDays", "30"},
        {{"--keep-gib", "0.125"}, "retention/keepGiB", "0.125"},
        {{"--reserve-mib", "64"}, "disk/reserveMiB", "64"},
        {{"--pre-roll", "10"}, "recording/preRollSeconds", "10"},
        {{"--keep-screen-on"}, "display/keepScreenOn", "true"},
        {{"--keep-screen-on", "--no-keep-screen-on"}, "display/keepScreenOn", "false"},
        {{"--no-light-guard", "--light-guard"}, "detection/lightGuard", "true"},
        {{"--no-light-guard"}, "detection/lightGuard", "false"},
        {{"--min-changes", "30"}, "detection/minChanges", "30"},
        {{"--mqtt", "mqtts://guard@[fd00::1]:8884"}, "mqtt/url", "mqtts://guard@[fd00::1]:8884"},
        {{"--mqtt", "mqtt://broker", "--no-mqtt"}, "mqtt/url", ""},
        {{"--mqtt-name", "前門"}, "mqtt/name", "前門"},
        {{"--mqtt-password-file", q(password)}, "mqtt/passwordFile", password.string()},
        {{"--alert-cooldown", "86400"}, "alerts/cooldownSeconds", "86400"},
    };
    FormFixture fx;
    std::set<std::string> covered;
    for (const Case& c : cases) {
        const std::string shown = c.arguments.join(u' ').toStdString();
        const CommandLine given = lineOf(c.arguments);
        EXPECT_EQ(given.given, (SettingsValues{{c.key, c.inFile}})) << shown;

        SettingsValues values;
        rememberOptions(given, values);
        ASSERT_TRUE(writeSettings(qPath(file), values));
        const SettingsRead read =
            settingsFrom(findSettings(qPath(file), false).values, {rememberedOf(*fx.form), "", {}}, *fx.form);
        ASSERT_TRUE(read.settings) << shown << ": " << read.problem;
        EXPECT_EQ(valuesOf(*read.settings).at(c.key), c.inFile) << shown;

        const QStringList entry = autostartArguments(given, RecordingMode::None);
        EXPECT_EQ(lineOf(entry).given, given.given) << shown << " -> " << entry.join(u' ').toStdString();
        covered.insert(c.key);
    }
    for (const SettingRow& row : settingRows()) {
        if (!row.option.name)
            continue;
        EXPECT_TRUE(covered.contains(row.key)) << "no case gives " << row.key;
    }
}

}  // namespace
}  // namespace varnok::test
