#pragma once

// The measuring step made of stock OpenCV operations, for comparison: grey
// conversion, the grid of grey levels column by column in 32 bits, the 3 x 3
// box mean, the mean level, difference, its mean and its 24-bit copy. OpenCV
// rounds where Varnok truncates; the work is the same.
#include "image/Frame24.h"

#include <memory>

namespace varnok::bench {

class OpenCvStep {
public:
    // The reference from `quiet`; OpenCV on one thread.
    explicit OpenCvStep(const Frame24& quiet);
    ~OpenCvStep();

    struct Means {
        double current;
        double difference;
    };
    Means measure(const Frame24& frame);

private:
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
};

}  // namespace varnok::bench
