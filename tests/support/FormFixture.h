#pragma once

#include "controls/VirtualTimerHost.h"
#include "monitor/HookListener.h"
#include "monitor/TForm1.h"
#include "support/FakeDialogs.h"
#include "support/FakeOutside.h"
#include "support/ScriptedSource.h"

#include <chrono>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

namespace varnok::test {

inline constexpr const char* kHomeFolder = "/home/tester/";

// A monitor window over a virtual clock, the given cameras (scripted ones by
// default) and recorded dialogs.
template <typename Catalog>
struct BasicFormFixture {
    // Recordings leave `reserve` bytes free; none by default, so that the
    // tests run on any disk.
    explicit BasicFormFixture(std::uint64_t reserve = 0, UnattendedStart unattended = {},
                              ActivityLogFile* logFile = nullptr, EventIndex* eventIndex = nullptr)
        : diskReserve(reserve), unattended(unattended), logFile(logFile), eventIndex(eventIndex)
    {
    }

    std::uint64_t diskReserve;
    UnattendedStart unattended;
    ActivityLogFile* logFile;
    EventIndex* eventIndex;
    VirtualTimerHost clock;
    FakeDialogs dialogs;
    Catalog cameras;
    CountedActivity activity;
    RecordedSleepGuard sleepGuard;
    RecordedMessenger messenger;
    RecordedEventHook hook;
    ProgramNotes programNotes;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(FormServices{clock, clock, clock, dialogs, cameras,
                                                                         dialogs, activity, messenger, kHomeFolder,
                                                                         diskReserve, logFile, &programNotes,
                                                                         unattended, &sleepGuard, eventIndex});
    std::unique_ptr<HookListener> hookListener = std::make_unique<HookListener>(*form, hook);

    // The program ends: the form goes, its listener first.
    void endForm()
    {
        hookListener.reset();
        form.reset();
    }

    // Program start-up as the application does it: create, then show.
    void startUp()
    {
        form->FormCreate();
        form->runEvent([this] { form->FormShow(); });
    }
    // The response to a measurement that is a clear change, with the
    // response armed.
    void respondToArmedChange()
    {
        form->state.ChangeScore = 99;
        form->state.ChangeProduct = 99;
        form->state.RecordArmed = 1;
        form->Timer3.setEnabled(true);
        clock.advance(form->Timer3.interval());
    }
    // Virtual and real time pass together in steps of 50 ms until the
    // condition holds, for work done on threads of its own (cameras,
    // recorders); false when it does not within the limit.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
    {
        for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += std::chrono::milliseconds(50)) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto start = std::chrono::steady_clock::now();
            clock.advance(50);
            longestStep = std::max(longestStep, std::chrono::steady_clock::now() - start);
        }
        return condition();
    }
    // Virtual and real time pass until every stopped compressed recording's
    // file is finished and its end told; false when not within the limit.
    bool untilRecordingsFinished(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        return waitFor([this] { return !form->recordingsFinishing(); }, limit);
    }
    // The longest real time the handlers of one waitFor step took: how long
    // the window's thread was held at once.
    std::chrono::steady_clock::duration longestStep{};
    // Virtual time in 10 ms steps, with a moment of real time now and then
    // for the clip writer's thread, until the clip being recorded is closed;
    // false when it is not within the limit of real time.
    bool untilClipClosed(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (int step = 1; form->recordingClip(); ++step) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            clock.advance(10);
            if (step % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A press of the start/stop button.
    void pressStartStop()
    {
        form->runEvent([this] { form->BitBtn5.click(); });
    }
};

using FormFixture = BasicFormFixture<ScriptedCatalog>;

}  // namespace varnok::test
