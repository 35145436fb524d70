#pragma once

#include "monitor/CameraChoice.h"

#include <string>

namespace varnok {

class TForm1;

// What the operator typed or chose in the window, kept from one run to the
// next. Running state (capture, modes, monitoring) is not part of it.
struct RememberedSettings {
    std::string saveFolder;  // empty while none is chosen
    std::string host;
    std::string message;
    std::string recordingSeconds;  // Edit3, as typed
    std::string snapshotMs;        // Edit7, as typed
    int previewRate = 0;
    int detectRate = 0;
    int sensitivity = 0;
    CameraChoice camera;
    bool operator==(const RememberedSettings&) const = default;
};

RememberedSettings rememberedOf(const TForm1& form);
// Puts the settings into the window before it is shown, as if typed and
// chosen there.
void applyRemembered(TForm1& form, const RememberedSettings& settings);
// True when every slider position lies in its slider's range.
bool fitsTheWindow(const RememberedSettings& settings, const TForm1& form);

}  // namespace varnok
