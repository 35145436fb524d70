#pragma once

#include <string>

namespace varnok {

// An exclusive advisory lock on a file for as long as the object lives:
// held by whoever writes a recording, so that a repair at start-up leaves
// files alone that another running monitor is still writing.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the file cannot be opened or another holder has it.
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

}  // namespace varnok
