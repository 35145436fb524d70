/*
 * Restores the remembered settings at the start and saves them when they change. The constructor
 * applies the stored values, then the command line's, and starts a timer that compares the current
 * state with saved_, the last state read or written. Nothing has to report a change, as current()
 * gathers the state anew from the form, messenger and hook.
 */
#include "app/SettingsKeeper.h"

#include "app/QtText.h"
#include "app/RememberedOptions.h"
#include "monitor/LogMessages.h"

namespace varnok {
namespace {

// Changes are written within this time, so that a power cut loses little.
constexpr int kPollMs = 5000;

}  // namespace

SettingsKeeper::SettingsKeeper(const FoundSettings& found, const CommandLine& options, TForm1& form,
                               SpawnMessenger& messenger, ProgramEventHook& hook)
    : path_(found.path), fresh_(found.fresh), form_(form), messenger_(messenger), hook_(hook)
{
    if (!found.notice.empty())
        form_.log(found.notice);
    // The state before anything is applied; it supplies the defaults for values the file lacks.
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
    // Comes after the stored values, so the command line wins.
    useOptions(options);
    connect(&poll_, &QTimer::timeout, this, &SettingsKeeper::saveIfChanged);
    poll_.start(kPollMs);
}

SettingsKeeper::~SettingsKeeper()
{
    saveIfChanged();
}

StoredSettings SettingsKeeper::current() const
{
    // The default program "net" is kept as empty text; use() turns it back.
    return {rememberedOf(form_), camera_, messenger_.program() == "net" ? std::string() : messenger_.program(),
            hook_.program(), form_.keptRecordings()};
}

void SettingsKeeper::use(const StoredSettings& settings)
{
    applyRemembered(form_, settings.window);
    messenger_.setProgram(settings.messenger.empty() ? "net" : settings.messenger);
    hook_.setProgram(settings.onEvent);
    form_.keepRecordings(settings.retention);
}

void SettingsKeeper::useOptions(const CommandLine& options)
{
    if (options.saveFolder)
        form_.useSaveFolder(*options.saveFolder);
    if (options.messenger)
        messenger_.setProgram(*options.messenger);
    if (options.onEvent)
        hook_.setProgram(*options.onEvent);
    // Starts from the limits in effect, so giving only one option leaves the other limit alone.
    RetentionLimits kept = form_.keptRecordings();
    kept.days = options.keepDays.value_or(kept.days);
    kept.gib = options.keepGiB.value_or(kept.gib);
    form_.keepRecordings(kept);
}

void SettingsKeeper::finish()
{
    // Must come before fresh_ is set, which turns every later save, the destructor's included,
    // into nothing.
    saveIfChanged();
    poll_.stop();
    fresh_ = true;
}

void SettingsKeeper::saveIfChanged()
{
    const StoredSettings now = current();
    if (fresh_ || now == saved_)
        return;
    const bool written = writeSettings(path_, valuesOf(now));
    if (written)
        saved_ = now;
    else if (!failing_)
        form_.log(logtext::settingsNotSaved(toUtf8(path_)));
    // A failure is logged once, not at each poll. saved_ stays as it was, so the next poll tries
    // again, and a success lets a later failure be logged.
    failing_ = !written;
}

}  // namespace varnok
