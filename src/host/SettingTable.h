#pragma once

#include "record/Compression.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace varnok {

struct StoredSettings;

// The settings file's values by key, in UTF-8.
using SettingsValues = std::map<std::string, std::string>;

// How a value is taken from the command line and checked in the file.
enum class SettingKind {
    Text,          // as typed in the window
    Number,        // a whole number within the row's bounds
    Decimal,       // a number within the row's bounds, may have decimals
    Flag,          // true or false: a switch and its other half
    Codec,         // mpeg4, h264 or mjpeg
    Program,       // a path, or a name looked up on PATH
    Folder,        // a folder the program can write in
    MqttUrl,       // mqtt[s]://[user@]host[:port]; empty: no MQTT
    MqttName,      // one topic level
    PasswordFile,  // a file of the user's alone
};

// A setting's form on the command line. Rows without a name are set in the
// window alone.
struct SettingOption {
    const char* name = nullptr;       // --name
    const char* valueName = nullptr;  // --name <VALUE> in --help; none for a switch
    const char* help = nullptr;
    const char* wanted = nullptr;     // "--name wants WANTED, not '...'"
    const char* offName = nullptr;    // the other half of a switch (or --no-mqtt)
    const char* offHelp = nullptr;
    // Its place in --help among the options that are not settings: --camera
    // 0, --start 12, --monitor 13, --mode 14, --minimized 16, --fresh 19,
    // --autostart 20.
    int helpPlace = 0;
};

// Where the setting lives while the program runs.
using SettingField =
    std::variant<std::string& (*)(StoredSettings&), int& (*)(StoredSettings&), double& (*)(StoredSettings&),
                 bool& (*)(StoredSettings&), VideoCodec& (*)(StoredSettings&)>;

// One remembered setting: each is declared once, here, and the command line,
// the settings file, the autostart entry, the preferences' bounds and the
// re-read of the file all follow its row. The table is constant: any thread
// may read it.
struct SettingRow {
    const char* key;    // in the settings file
    const char* label;  // what the log of a re-read calls it
    SettingKind kind;
    double least;  // bounds of Number and Decimal
    double most;
    SettingField field;
    SettingOption option;
    bool needsRestart = false;  // the cameras are set up once, before the window
};

// The source at driver index 0, which --camera gives apart from the table:
// the cameras are set up before the settings are, and the demo is never
// remembered.
inline constexpr const char* kCameraSourceKey = "camera/source";

// In the order the autostart entry gives them.
std::span<const SettingRow> settingRows();
// The row of --name (either half of a switch), or nothing.
const SettingRow* settingOfOption(std::string_view name);
// As settingOfOption(), for a name that must have a row: one that has none
// is a programming error and throws std::logic_error.
const SettingRow& settingWithOption(std::string_view name);

// The value as the file holds it.
std::string settingText(const SettingRow& row, const StoredSettings& settings);
// Puts a value the file holds into `settings`; false, with `settings` as it
// was, when it is not one the row can hold.
bool readSetting(const SettingRow& row, const std::string& text, StoredSettings& settings);

// A number as the settings keep it: the shortest text that reads back the same.
std::string decimalText(double number);

}  // namespace varnok
