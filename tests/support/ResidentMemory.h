#pragma once

#include <fstream>
#include <string>

namespace varnok::test {

// This process's resident memory in MiB, as top shows it.
inline double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

}  // namespace varnok::test
