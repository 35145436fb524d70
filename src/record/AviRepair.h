#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

// What repairAvi() found and did.
struct AviRepair {
    enum class Outcome {
        Complete,      // a finished file: left as it was, byte for byte
        Repaired,      // finished in place
        NoWholeFrame,  // unfinished without a single whole video frame: left as it was
        NotAvi,        // not an AVI file: left alone
        Unreadable     // cannot be opened, or beyond this repair: left as it was
    };
    Outcome outcome = Outcome::Unreadable;
    std::uint32_t frames = 0;  // video frames in the file afterwards
    std::string problem;       // why, when NotAvi or Unreadable
};

// Finishes an AVI left unfinished by a crash or a power loss (sizes and
// frame counts 0 or 0xFFFFFFFF, no index): cuts off the torn tail, sets the
// sizes and the video stream's frame counts to the frames present, and
// writes 'idx1' with each key frame marked (every frame of uncompressed and
// Motion-JPEG video; intra pictures of MPEG-4 Part 2; IDR pictures of
// H.264). A file that went on past its first RIFF (past 1 GiB) gets the
// OpenDML indexes instead: a standard index for its last RIFF and the super
// index listing every RIFF's. A frame whose chunk header was damaged is left
// out of the index; the frames after it are kept. A 'movi' list whose own
// header was damaged is found by the frames behind it, a super index by its
// data, and each gets its header back. Everything is decided
// before anything is written: unless a write itself fails, a file is
// changed only when the outcome is Repaired, and repairing a repaired file
// finds it Complete.
AviRepair repairAvi(const std::string& path);

struct RepairedFile {
    std::string name;
    std::uint32_t frames;
    bool removed;  // it held no whole frame, and is gone
};

// Repairs the recordings in `folder` that a crash left unfinished: files
// with the monitor's names that no program is writing (a writer holds an
// exclusive lock on its file). One that holds no whole frame is removed.
// Gives the ones it repaired or removed.
std::vector<RepairedFile> repairUnfinishedRecordings(const std::string& folder);

// True for a name the monitor gives its recordings: 2008-03-05(09-07-03).avi
// or 2008-03-05(09-07-03)-2.avi.
bool isRecordingName(const std::string& fileName);

}  // namespace varnok
