#include "record/WritableFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok {

bool canWriteIn(const std::string& folder)
{
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // The effective user is the one that will write; creating a file needs
    // the search permission besides.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace varnok
