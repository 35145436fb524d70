#pragma once

namespace varnok {

// Frames and pictures of a few hundred kilobytes are made and freed at every
// measuring tick. By default the C library hands such blocks back to the
// system at once and the next tick takes page faults to get them again; this
// keeps them in the process instead. Call once, at program start.
void keepFrameMemoryInProcess();

}  // namespace varnok
