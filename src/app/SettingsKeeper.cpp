#include "app/SettingsKeeper.h"

#include "app/QtText.h"
#include "monitor/LogMessages.h"

#include <QDir>
#include <QFileInfo>

namespace varnok {
namespace {

// Changes are written within this time, so that a power cut loses little.
constexpr int kPollMs = 5000;

}  // namespace

SettingsKeeper::SettingsKeeper(QString path, const CommandLine& options, TForm1& form, SpawnMessenger& messenger,
                               ProgramEventHook& hook)
    : path_(std::move(path)), fresh_(options.fresh), form_(form), messenger_(messenger), hook_(hook)
{
    saved_ = current();
    if (!fresh_) {
        const SettingsRead read = readSettings(path_, saved_, form_);
        if (!read.problem.empty())
            form_.log(logtext::settingsUnusable(toUtf8(path_), read.problem));
        if (read.settings) {
            saved_ = *read.settings;
            applyRemembered(form_, saved_.window);
            messenger_.setProgram(saved_.messenger.empty() ? "net" : saved_.messenger);
            hook_.setProgram(saved_.onEvent);
        }
    }
    if (options.saveFolder)
        form_.useSaveFolder(*options.saveFolder);
    if (options.messenger)
        messenger_.setProgram(*options.messenger);
    if (options.onEvent)
        hook_.setProgram(*options.onEvent);
    connect(&poll_, &QTimer::timeout, this, &SettingsKeeper::saveIfChanged);
    poll_.start(kPollMs);
}

SettingsKeeper::~SettingsKeeper()
{
    saveIfChanged();
}

StoredSettings SettingsKeeper::current() const
{
    return {rememberedOf(form_), messenger_.program() == "net" ? std::string() : messenger_.program(), hook_.program()};
}

void SettingsKeeper::finish()
{
    saveIfChanged();
    poll_.stop();
    fresh_ = true;
}

void SettingsKeeper::saveIfChanged()
{
    const StoredSettings now = current();
    if (fresh_ || now == saved_)
        return;
    QDir().mkpath(QFileInfo(path_).path());
    if (writeSettings(path_, now))
        saved_ = now;
}

}  // namespace varnok
