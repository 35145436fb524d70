#include "image/FrameMemory.h"

#include <malloc.h>

namespace varnok {

void keepFrameMemoryInProcess()
{
    constexpr int kLargestFrameBlock = 64 << 20;  // far above any frame the monitor handles
    mallopt(M_MMAP_THRESHOLD, kLargestFrameBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestFrameBlock);
}

}  // namespace varnok
