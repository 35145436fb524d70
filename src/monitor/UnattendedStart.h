#pragma once

namespace varnok {

enum class RecordingMode { None, Snapshots, Clip, Compressed };

// What the monitor does by itself once its window is shown, for a machine
// that starts with nobody at the desk. Each step implies the ones before it.
struct UnattendedStart {
    bool start = false;    // press 啟動; the start-up notice goes to the log
    bool monitor = false;  // tick 監控模式 once capture runs
    RecordingMode mode = RecordingMode::None;  // tick that mode once monitoring is on
};

}  // namespace varnok
