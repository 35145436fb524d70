/*
 * Turns stored settings into key and text pairs and back by walking one shared table of rows, so
 * both directions cover the same keys.
 */
#include "host/StoredSettings.h"

namespace varnok {

SettingsValues valuesOf(const StoredSettings& settings)
{
    SettingsValues values;
    for (const SettingRow& row : settingRows())
        values[row.key] = settingText(row, settings);
    return values;
}

SettingsRead settingsFrom(const SettingsValues& values, const StoredSettings& defaults, const TForm1& form)
{
    StoredSettings settings = defaults;
    bool sensible = true;
    // A refused value does not stop the loop; `sensible` stays false from then on.
    for (const SettingRow& row : settingRows())
        if (const auto found = values.find(row.key); found != values.end())
            sensible = readSetting(row, found->second, settings) && sensible;
    if (!sensible || !fitsTheWindow(settings.window, form))
        return {std::nullopt, "數值不合"};
    return {settings, {}};
}

}  // namespace varnok
