/*
 * Moves settings between the settings file and the window with the programs it starts, keeping
 * StoredSettings copies that tell what changed. At start the window's own state is taken as the
 * defaults, the file's values go over it and the command line over those. A timer then compares
 * what is in force with saved_ and hands a difference to a background writer, whose outcome comes
 * back through deliver(). A re-read goes the other way, with read_ remembering what was last asked
 * of the rows that need a restart.
 */
#include "host/SettingsKeeper.h"

#include "host/QtText.h"
#include "host/RememberedOptions.h"
#include "host/ZoneFile.h"
#include "monitor/LogMessages.h"

#include <algorithm>

namespace varnok {
namespace {

// Changes are written within this time, so that a power cut loses little.
constexpr int kPollMs = 5000;
// The last write's wait at the end; a program that quits is ended within its
// own bound anyway, whatever the disk does.
constexpr std::chrono::milliseconds kLastWriteMs{10000};

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Values pass through the file's text form, so one loop serves rows of different types. A text the
// row cannot hold leaves `into` as it was.
void keepWhatNeedsRestart(const StoredSettings& from, StoredSettings& into)
{
    for (const SettingRow& row : settingRows())
        if (row.needsRestart)
            readSetting(row, settingText(row, from), into);
}

}  // namespace

// The form, messenger and hook are held by reference and must outlive the keeper: its destructor
// still reads them.
SettingsKeeper::SettingsKeeper(const FoundSettings& found, const CommandLine& options, TForm1& form,
                               SpawnMessenger& messenger, ProgramEventHook& hook)
    : path_(found.path),
      reads_(!found.fresh),
      writes_(!found.fresh && found.use == SettingsUse::ReadWrite),
      form_(form),
      messenger_(messenger),
      hook_(hook)
{
    rememberOptions(options, given_);
    if (!found.notice.empty())
        form_.log(found.notice);
    // Taken before the file or the options touch the window, so that a key missing from the file,
    // now or at a re-read, falls back to the program's own value.
    defaults_ = current();
    saved_ = defaults_;
    if (!found.values.empty()) {
        const SettingsRead read = settingsFrom(found.values, saved_, form_);
        if (!read.problem.empty())
            form_.log(logtext::settingsUnusable(toUtf8(path_), read.problem));
        if (read.settings) {
            // Kept without the command line: an option that differs from the file counts as a
            // change and is written at the first look.
            saved_ = *read.settings;
            use(saved_);
        }
    }
    // The cameras were set up before the window existed.
    camera_ = cameraToRemember(options, found);
    use(withOptions(current()));
    read_ = current();
    connect(&poll_, &QTimer::timeout, this, &SettingsKeeper::saveIfChanged);
    if (writes_)
        poll_.start(kPollMs);
}

SettingsKeeper::~SettingsKeeper()
{
    saveIfChanged();
    background_.waitUntilDone(kLastWriteMs);
}

StoredSettings SettingsKeeper::current() const
{
    return {rememberedOf(form_), camera_, preferences()};
}

// The options were checked as the command line was read.
StoredSettings SettingsKeeper::withOptions(const StoredSettings& settings) const
{
    return settingsFrom(given_, settings, form_).settings.value_or(settings);
}

// Asks the owners anew on each call; only mqtt_ is held here. The reserve comes in bytes:
// 1073741824 >> 20 gives 1024 MiB. An empty messenger stands for "net", and usePreferences() turns
// it back.
Preferences SettingsKeeper::preferences() const
{
    return {form_.keptRecordings(),
            static_cast<int>(form_.diskReserve() >> 20),
            form_.preRollSeconds(),
            messenger_.program() == "net" ? std::string() : messenger_.program(),
            hook_.program(),
            form_.keepsScreenOn(),
            form_.guardsLight(),
            form_.requiredChanges(),
            mqtt_,
            form_.alertCooldown()};
}

// Only what differs is set: setting a value again is not free (the light
// guard starts over, the pre-roll's frames are dropped).
void SettingsKeeper::usePreferences(const Preferences& chosen)
{
    const Preferences now = preferences();
    if (chosen.retention != now.retention)
        form_.keepRecordings(chosen.retention);
    // Widened before the shift: 4096 MiB is 4294967296 bytes, more than a 32-bit int holds.
    if (chosen.reserveMiB != now.reserveMiB)
        form_.reserveDisk(static_cast<std::uint64_t>(chosen.reserveMiB) << 20);
    if (chosen.preRollSeconds != now.preRollSeconds)
        form_.preRoll(chosen.preRollSeconds);
    if (chosen.messenger != now.messenger)
        messenger_.setProgram(chosen.messenger.empty() ? "net" : chosen.messenger);
    if (chosen.onEvent != now.onEvent)
        hook_.setProgram(chosen.onEvent);
    if (chosen.keepScreenOn != now.keepScreenOn)
        form_.keepScreenOn(chosen.keepScreenOn);
    if (chosen.lightGuard != now.lightGuard)
        form_.guardLight(chosen.lightGuard);
    if (chosen.requiredChanges != now.requiredChanges)
        form_.requireChanges(chosen.requiredChanges);
    mqtt_ = chosen.mqtt;
    if (chosen.alertCooldown != now.alertCooldown)
        form_.coolAlerts(chosen.alertCooldown);
}

void SettingsKeeper::choose(const Preferences& chosen)
{
    usePreferences(chosen);
    saveIfChanged();
}

// The camera in `settings` is not applied: camera_ is set in the constructor alone.
void SettingsKeeper::use(const StoredSettings& settings)
{
    if (settings.window != rememberedOf(form_))
        applyRemembered(form_, settings.window);
    usePreferences(settings.preferences);
}

// With --fresh the window's own zones are returned, so reload() finds no difference in them.
std::optional<GreyPicture> SettingsKeeper::zonesOnDisk() const
{
    return reads_ ? readZones(zonesPathBeside(path_)) : std::optional(form_.ignoredZones());
}

// Compares the rows as text, in table order. Rows sharing a label give one name, however many of
// them differ.
std::vector<std::string> SettingsKeeper::changes(const StoredSettings& before, const StoredSettings& after)
{
    std::vector<std::string> names;
    for (const SettingRow& row : settingRows()) {
        const std::string name = row.needsRestart ? logtext::appliedAtNextStart(row.label) : row.label;
        if (settingText(row, before) != settingText(row, after) &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

std::optional<SettingsKeeper::OnDisk> SettingsKeeper::readAgain() const
{
    // ReadOnly even when the program may write: a file damaged while the program runs is reported,
    // not moved aside.
    const FoundSettings found = findSettings(path_, !reads_, SettingsUse::ReadOnly);
    // Starts from defaults_, not from what is in force, so a key deleted from the file goes back
    // to its default.
    const SettingsRead read = found.problem.empty() ? settingsFrom(found.values, defaults_, form_)
                                                    : SettingsRead{std::nullopt, found.problem};
    if (!read.settings) {
        form_.log(logtext::settingsNotReloaded(toUtf8(path_), read.problem));
        return std::nullopt;
    }
    std::optional<GreyPicture> zones = zonesOnDisk();
    if (!zones) {
        form_.log(logtext::settingsNotReloaded(toUtf8(zonesPathBeside(path_)), "無法讀取"));
        return std::nullopt;
    }
    // The command line goes over the file now as it did at start: what was
    // given to this run stays given.
    return OnDisk{withOptions(*read.settings), std::move(*zones)};
}

void SettingsKeeper::reload()
{
    std::optional<OnDisk> onDisk = readAgain();
    if (!onDisk)
        return;
    StoredSettings& after = onDisk->settings;
    // What waits for a new start is said once, when the file changes it,
    // and stays as the start set it.
    StoredSettings before = current();
    // Restart rows are compared with the last read, not with what runs. If one started as 0 and
    // the file now says 1, it is named once; the next re-read compares 1 with 1 and is silent.
    keepWhatNeedsRestart(read_, before);
    std::vector<std::string> changed = changes(before, after);
    read_ = after;
    // Only after the comparison and the copy to read_, which both need the file's own values.
    keepWhatNeedsRestart(current(), after);
    use(after);
    if (onDisk->zones != form_.ignoredZones()) {
        form_.ignoreZones(std::move(onDisk->zones));
        changed.push_back("忽略區域");
    }
    // `before` is a copy made ahead of use(), which has already put the new choice into mqtt_.
    if (after.preferences.mqtt != before.preferences.mqtt && followMqtt)
        followMqtt(after.preferences.mqtt);
    saved_ = current();
    form_.log(changed.empty() ? std::string(logtext::kSettingsReloadedUnchanged)
                              : logtext::settingsReloaded(joined(changed)));
}

// The save must come first, as it does nothing once writes_ is false. The destructor's later call
// then writes nothing either.
void SettingsKeeper::finish()
{
    saveIfChanged();
    poll_.stop();
    writes_ = false;
}

void SettingsKeeper::saveIfChanged()
{
    // First, so that a finished write updates saved_ and writing_ before they are compared below.
    background_.deliver();
    const StoredSettings now = current();
    if (!writes_ || now == saved_ || (writing_ && now == *writing_))
        return;
    writing_ = now;
    // Path and values are copied into the task, so the writing thread reads neither the keeper nor
    // the window.
    background_.ask([path = path_, values = valuesOf(now)] { return writeSettings(path, values); },
                    [this, now](bool written) {
                        // A newer save may have replaced writing_ meanwhile; that one is still
                        // under way and must stay marked.
                        if (writing_ == now)
                            writing_.reset();  // a failed one is asked again at the next look
                        if (written)
                            saved_ = now;
                        else if (!failing_)
                            form_.log(logtext::settingsNotSaved(toUtf8(path_)));
                        // A success clears it, so repeated failures give one log line, but a
                        // failure after a success is logged again.
                        failing_ = !written;
                    });
}

// Asks for no write itself. The result tells only whether the wait ended in time; a failed write
// shows in the log, through deliver().
bool SettingsKeeper::waitUntilWritten(std::chrono::milliseconds limit)
{
    const bool written = background_.waitUntilDone(limit);
    background_.deliver();
    return written;
}

}  // namespace varnok
