#include "monitor/TForm1.h"

namespace varnok {

// The compressed recording is not part of this build yet: an armed change in
// that mode shows "錄影中" and records nothing.
void TForm1::startCompressedRecording() {}

}  // namespace varnok
