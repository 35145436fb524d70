#pragma once

#include <string>

namespace varnok {

// Where a snapshot or recording goes: saveFolder "/" stamp extension, or,
// with no folder chosen, the default folder (which ends in '/') + stamp +
// extension. A name already taken gets "-1", "-2", ... before the extension
// so that no earlier file is replaced.
std::string eventFilePath(const std::string& saveFolder, const std::string& defaultFolder, const std::string& stamp,
                          const std::string& extension);

}  // namespace varnok
