/*
 * Two timers on the event loop do the work: one polls the monitor for readiness and changed state
 * words, the other sends the watchdog its signs of life. Readiness is found once, and reloaded
 * depends on it.
 */
#include "host/ServiceManager.h"

#include <systemd/sd-daemon.h>

#include <ctime>

namespace varnok {
namespace {

// How soon readiness and a changed state are told.
constexpr int kLookMs = 250;

std::uint64_t monotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

ServiceManager::ServiceManager(const TForm1& form) : form_(form)
{
    connect(&look_, &QTimer::timeout, this, &ServiceManager::look);
    look_.start(kLookMs);
    std::uint64_t watchdogUsec = 0;
    if (sd_watchdog_enabled(0, &watchdogUsec) > 0 && watchdogUsec > 0) {
        connect(&watchdog_, &QTimer::timeout, this, &ServiceManager::keepAlive);
        // Microseconds to milliseconds, halved: 30000000 gives 15000. At least 1, since a QTimer
        // of 0 fires on every pass of the event loop.
        watchdog_.start(static_cast<int>(std::max<std::uint64_t>(watchdogUsec / 2000, 1)));
    }
}

void ServiceManager::look()
{
    const std::string state = form_.stateWords();
    if (!ready_ && (form_.cameraFramesDelivered() > 0 || form_.awaitingCamera())) {
        ready_ = true;
        // Noted as told, so the next look does not send the same words again.
        stateTold_ = state;
        sd_notifyf(0, "READY=1\nSTATUS=%s", state.c_str());
        return;
    }
    if (state != stateTold_)
        tell(state);
}

void ServiceManager::keepAlive()
{
    const std::uint64_t frames = form_.cameraFramesDelivered();
    const bool progress = frames != framesAtLastSign_ || form_.awaitingCamera();
    framesAtLastSign_ = frames;
    if (progress)
        sd_notify(0, "WATCHDOG=1");
}

void ServiceManager::tell(const std::string& state)
{
    stateTold_ = state;
    sd_notifyf(0, "STATUS=%s", state.c_str());
}

void ServiceManager::reloading()
{
    sd_notifyf(0, "RELOADING=1\nMONOTONIC_USEC=%llu", static_cast<unsigned long long>(monotonicMicroseconds()));
}

void ServiceManager::reloaded()
{
    // Before the first readiness a reread must not claim it; look sends READY=1 when the camera's
    // state allows.
    if (ready_)
        sd_notify(0, "READY=1");
}

void ServiceManager::stopping()
{
    sd_notify(0, "STOPPING=1");
}

}  // namespace varnok
