// varnok-repair: finishes AVI recordings left unfinished by a crash or a
// power loss, in place, keeping every whole frame.
//
//   varnok-repair FILE...
//
// Prints one line a file; exits 2 when a file is left as it was because it
// is no AVI, holds no whole frame or cannot be repaired, 0 otherwise.
#include "record/AviRepair.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    using varnok::AviRepair;
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: varnok-repair FILE...\n");
        return argc < 2 ? 2 : 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const AviRepair result = varnok::repairAvi(argv[i]);
        switch (result.outcome) {
        case AviRepair::Outcome::Complete:
            std::printf("%s: complete, %u frames, left as it was\n", argv[i], result.frames);
            break;
        case AviRepair::Outcome::Repaired:
            std::printf("%s: repaired, %u frames\n", argv[i], result.frames);
            break;
        case AviRepair::Outcome::NoWholeFrame:
            std::fprintf(stderr, "varnok-repair: %s: no whole frame, left as it was\n", argv[i]);
            status = 2;
            break;
        case AviRepair::Outcome::NotAvi:
        case AviRepair::Outcome::Unreadable:
            std::fprintf(stderr, "varnok-repair: %s: %s\n", argv[i], result.problem.c_str());
            status = 2;
            break;
        }
    }
    return status;
}
