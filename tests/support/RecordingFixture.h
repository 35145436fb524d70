/*
 * Builds on the monitoring fixture to bring a form to the point of recording, and gives tests the
 * means to switch modes, wait for a log line and list the files made. The constructor does its
 * steps in order: noise frames and save folder, monitoring, the wait for the reference, then the
 * mode.
 */
#pragma once

// A monitor that records into a folder of the test's choosing, in one of its modes.

#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace varnok::test {

enum class Mode { Snapshots, Clip, Compressed };

// Monitoring into `folder` with a sampled reference, a recording mode ticked,
// and a camera whose frames are noise (so that every compressed frame is large).
struct RecordingInto : Monitoring {
    RecordingInto(const fs::path& folder, Mode mode, std::uint64_t reserve, FrameSize size = {64, 48},
                  ActivityLogFile* logFile = nullptr)
        : Monitoring(size, reserve, logFile)
    {
        camera->produce = [this](int n) { return noise(camera->size, n); };
        form->state.SavePath = folder.string();
        tickMonitoring(true);
        whenLogged(kSampled, 7000);
        form->Edit3.setText("10");
        tickMode(mode);
        // The answer is put in place before the click that may ask for it.
        if (mode == Mode::Compressed) {
            dialogs.compressionAnswer = Compression{VideoCodec::MotionJpeg, 100};
            form->runEvent([&] { form->BitBtn4.click(); });
        }
    }
    // Ticks one box and leaves the others as they are; untickModes() clears all three.
    void tickMode(Mode mode)
    {
        form->runEvent([&] {
            TCheckBox& box = mode == Mode::Snapshots ? form->CheckBox3 : mode == Mode::Clip ? form->CheckBox4 : form->CheckBox5;
            box.setChecked(true);
        });
    }
    void untickModes()
    {
        form->runEvent([&] {
            form->CheckBox3.setChecked(false);
            form->CheckBox4.setChecked(false);
            form->CheckBox5.setChecked(false);
        });
    }
    static Frame24 noise(FrameSize size, int n)
    {
        // The generator turns seed 0 into 1, so without the + 1 frames 0 and 1 would be the same.
        // The same n gives the same frame each time.
        std::minstd_rand random(static_cast<unsigned>(n) + 1);
        Frame24 frame(size.width, size.height);
        // Three bytes a pixel: a row of a 64 pixel wide frame takes 192 values.
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < 3 * size.width; ++x)
                frame.scanLine(y)[x] = static_cast<std::uint8_t>(random());
        return frame;
    }
    bool loggedWithin(const std::string& line, std::chrono::milliseconds limit)
    {
        return waitFor([&] { return countOf(form->Memo1.text(), line) > 0; }, limit);
    }
};

// Lists the folder's own entries, subfolders included but not entered, in no set order; a missing
// folder throws.
inline std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.push_back(entry.path());
    return found;
}

}  // namespace varnok::test
