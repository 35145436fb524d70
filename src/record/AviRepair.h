#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

// What repairAvi() found and did.
struct AviRepair {
    enum class Outcome {
        Complete,   // a finished file: left as it was, byte for byte
        Repaired,   // finished in place
        NotAvi,     // not an AVI file: left alone
        Unreadable  // cannot be opened, or an AVI this repair does not handle
    };
    Outcome outcome = Outcome::Unreadable;
    std::uint32_t frames = 0;  // video frames in the file afterwards
    std::string problem;       // why, when NotAvi or Unreadable
};

// Finishes an AVI left unfinished by a crash or a power loss (sizes and
// frame counts 0 or 0xFFFFFFFF, no 'idx1'): cuts off a torn last chunk,
// sets the RIFF and 'movi' sizes and the frame counts to the frames present,
// and writes 'idx1' with each key frame marked (every frame of uncompressed
// and Motion-JPEG video; intra pictures of MPEG-4 Part 2; IDR pictures of
// H.264). A file that went on past its first RIFF (past 1 GiB) gets the
// OpenDML indexes instead: a standard index for its last RIFF and the super
// index listing every RIFF's. Never drops a whole frame.
AviRepair repairAvi(const std::string& path);

struct RepairedFile {
    std::string name;
    std::uint32_t frames;
};

// Repairs the recordings in `folder` that a crash left unfinished: files
// with the monitor's names that no program is writing (a writer holds an
// exclusive lock on its file). Gives the ones it repaired.
std::vector<RepairedFile> repairUnfinishedRecordings(const std::string& folder);

// True for a name the monitor gives its recordings: 2008-03-05(09-07-03).avi
// or 2008-03-05(09-07-03)-2.avi.
bool isRecordingName(const std::string& fileName);

}  // namespace varnok
