#include "monitor/TForm1.h"

namespace varnok {

// The uncompressed clip and the compressed recording are not part of this
// build yet: an armed change in those modes shows "錄影中" and records nothing.
void TForm1::recordFrameSequence() {}

void TForm1::startCompressedRecording() {}

}  // namespace varnok
