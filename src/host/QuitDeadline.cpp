#include "host/QuitDeadline.h"

#include "monitor/TForm1.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace varnok {
namespace {

// Written once the quit is asked; the deadline's thread waits on the other end.
int startSignal = -1;

}  // namespace

QuitDeadline::QuitDeadline(std::chrono::milliseconds bound) : bound_(bound)
{
    int ends[2];
    if (startSignal >= 0 || ::pipe2(ends, O_CLOEXEC) != 0)
        return;
    startSignal = ends[1];
    // Nothing of the program is touched at the end: a thread stuck in a
    // write may hold any lock, and the process must end all the same.
    std::thread([wait = ends[0], bound] {
        char byte = 0;
        while (::read(wait, &byte, 1) < 0)
            ;
        std::this_thread::sleep_for(bound);
        ::_exit(0);
    }).detach();
}

void QuitDeadline::startFromSignal()
{
    const char byte = 1;
    if (startSignal >= 0)
        (void)!::write(startSignal, &byte, 1);
}

void QuitDeadline::start()
{
    if (std::exchange(startedHere_, true))
        return;
    started_ = Clock::now();
    startFromSignal();
}

std::chrono::milliseconds QuitDeadline::leftUntil(double part) const
{
    const auto due = started_ + std::chrono::duration_cast<Clock::duration>(bound_ * part);
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()));
}

bool awaitFinishingRecordings(TForm1& form, std::chrono::milliseconds limit)
{
    constexpr auto kStep = std::chrono::milliseconds(10);
    const auto end = QuitDeadline::Clock::now() + limit;
    form.followRecordingEnds();
    while (form.recordingsFinishing()) {
        if (QuitDeadline::Clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kStep.count()));
        std::this_thread::sleep_for(kStep);
    }
    return true;
}

}  // namespace varnok
