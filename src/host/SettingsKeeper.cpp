#include "host/SettingsKeeper.h"

#include "host/QtText.h"
#include "host/RememberedOptions.h"
#include "monitor/LogMessages.h"

namespace varnok {
namespace {

// Changes are written within this time, so that a power cut loses little.
constexpr int kPollMs = 5000;
// The last write's wait at the end; a program that quits is ended within its
// own bound anyway, whatever the disk does.
constexpr std::chrono::milliseconds kLastWriteMs{10000};

}  // namespace

SettingsKeeper::SettingsKeeper(const FoundSettings& found, const CommandLine& options, TForm1& form,
                               SpawnMessenger& messenger, ProgramEventHook& hook)
    : path_(found.path), fresh_(found.fresh), form_(form), messenger_(messenger), hook_(hook)
{
    if (!found.notice.empty())
        form_.log(found.notice);
    saved_ = current();
    if (!found.values.empty()) {
        const SettingsRead read = settingsFrom(found.values, saved_, form_);
        if (!read.problem.empty())
            form_.log(logtext::settingsUnusable(toUtf8(path_), read.problem));
        if (read.settings) {
            saved_ = *read.settings;
            use(saved_);
        }
    }
    // The cameras were set up before the window existed.
    camera_ = cameraToRemember(options, found);
    useOptions(options);
    connect(&poll_, &QTimer::timeout, this, &SettingsKeeper::saveIfChanged);
    poll_.start(kPollMs);
}

SettingsKeeper::~SettingsKeeper()
{
    saveIfChanged();
    writes_.waitUntilDone(kLastWriteMs);
}

StoredSettings SettingsKeeper::current() const
{
    return {rememberedOf(form_), camera_, preferences()};
}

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

void SettingsKeeper::usePreferences(const Preferences& chosen)
{
    form_.keepRecordings(chosen.retention);
    form_.reserveDisk(static_cast<std::uint64_t>(chosen.reserveMiB) << 20);
    form_.preRoll(chosen.preRollSeconds);
    messenger_.setProgram(chosen.messenger.empty() ? "net" : chosen.messenger);
    hook_.setProgram(chosen.onEvent);
    form_.keepScreenOn(chosen.keepScreenOn);
    form_.guardLight(chosen.lightGuard);
    form_.requireChanges(chosen.requiredChanges);
    mqtt_ = chosen.mqtt;
    form_.coolAlerts(chosen.alertCooldown);
}

void SettingsKeeper::choose(const Preferences& chosen)
{
    usePreferences(chosen);
    saveIfChanged();
}

void SettingsKeeper::use(const StoredSettings& settings)
{
    applyRemembered(form_, settings.window);
    usePreferences(settings.preferences);
}

void SettingsKeeper::useOptions(const CommandLine& options)
{
    if (options.saveFolder)
        form_.useSaveFolder(*options.saveFolder);
    Preferences chosen = preferences();
    chosen.messenger = options.messenger.value_or(chosen.messenger);
    chosen.onEvent = options.onEvent.value_or(chosen.onEvent);
    chosen.retention.days = options.keepDays.value_or(chosen.retention.days);
    chosen.retention.gib = options.keepGiB.value_or(chosen.retention.gib);
    chosen.reserveMiB = static_cast<int>(options.diskReserve.value_or(form_.diskReserve()) >> 20);
    chosen.preRollSeconds = options.preRoll.value_or(chosen.preRollSeconds);
    chosen.keepScreenOn = options.keepScreenOn.value_or(chosen.keepScreenOn);
    chosen.lightGuard = options.lightGuard.value_or(chosen.lightGuard);
    chosen.requiredChanges = options.requiredChanges.value_or(chosen.requiredChanges);
    chosen.mqtt.url = options.mqtt.value_or(chosen.mqtt.url);
    chosen.mqtt.name = options.mqttName.value_or(chosen.mqtt.name);
    chosen.mqtt.passwordFile = options.mqttPasswordFile.value_or(chosen.mqtt.passwordFile);
    chosen.alertCooldown = options.alertCooldown.value_or(chosen.alertCooldown);
    usePreferences(chosen);
}

void SettingsKeeper::finish()
{
    saveIfChanged();
    poll_.stop();
    fresh_ = true;
}

void SettingsKeeper::saveIfChanged()
{
    writes_.deliver();
    const StoredSettings now = current();
    if (fresh_ || now == saved_ || (writing_ && now == *writing_))
        return;
    writing_ = now;
    writes_.ask([path = path_, values = valuesOf(now)] { return writeSettings(path, values); },
                [this, now](bool written) {
                    if (writing_ == now)
                        writing_.reset();  // a failed one is asked again at the next look
                    if (written)
                        saved_ = now;
                    else if (!failing_)
                        form_.log(logtext::settingsNotSaved(toUtf8(path_)));
                    failing_ = !written;
                });
}

bool SettingsKeeper::waitUntilWritten(std::chrono::milliseconds limit)
{
    const bool written = writes_.waitUntilDone(limit);
    writes_.deliver();
    return written;
}

}  // namespace varnok
