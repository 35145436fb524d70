#pragma once

#include "record/CompressedRecorder.h"

#include <chrono>
#include <memory>

namespace varnok {

// Recorders whose owner let go of them (a capture window closed, a camera
// released) while their files may still be finishing. Each is destroyed on a
// thread of its own, which waits for its file, so that whoever lets go never
// waits for the disk. Any thread may call either function.
void finishInBackground(std::unique_ptr<CompressedRecorder> recorder);

// For a program about to end: waits until every recorder let go has finished
// its file; false when some still had not after `limit` (a disk that stalls).
bool waitForRecordersLetGo(std::chrono::milliseconds limit);

}  // namespace varnok
