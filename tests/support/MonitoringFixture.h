#pragma once

#include "support/Command.h"
#include "support/Eventually.h"
#include "support/FormFixture.h"

#include <string>

namespace varnok::test {

inline const std::string kSampled = "熱機完成..樣本取樣完畢";

// A monitor previewing a camera whose every grab gives a new uniform frame of
// the level `level` (changeable by the test).
struct Monitoring : FormFixture {
    std::shared_ptr<ScriptedFeed> camera;
    int level = 100;

    explicit Monitoring(FrameSize size = {64, 48}, std::uint64_t reserve = 0, ActivityLogFile* logFile = nullptr,
                        EventIndex* eventIndex = nullptr)
        : FormFixture(reserve, {}, logFile, eventIndex), camera(cameras.answerAt(0, size))
    {
        camera->produce = [this](int) { return ScriptedFeed::greyFrame(camera->size, static_cast<std::uint8_t>(level)); };
        startUp();
        pressStartStop();
    }
    void tickMonitoring(bool on)
    {
        form->runEvent([&] { form->CheckBox2.setChecked(on); });
    }
    // A recorder took `ticks` more frames of the camera, however long a
    // loaded machine takes for them; the window's handlers, on the virtual
    // clock, stand still meanwhile.
    bool recorderTook(int ticks)
    {
        const int from = camera->looks;
        return eventually([&] { return camera->looks >= from + ticks; });
    }
    // Virtual time of the first appearance of `line` in the log from now on,
    // looked for in 10 ms steps up to `limitMs`; -1 when it does not appear.
    std::int64_t whenLogged(const std::string& line, std::int64_t limitMs)
    {
        const std::size_t before = countOf(form->Memo1.text(), line);
        for (std::int64_t waited = 0; waited <= limitMs; waited += 10) {
            if (countOf(form->Memo1.text(), line) > before)
                return clock.nowMs();
            clock.advance(10);
        }
        return -1;
    }
};

}  // namespace varnok::test
