/*
 * Opens the file once, judges its mode through that descriptor, then takes the password from its
 * first line.
 */
#include "alert/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace varnok {
namespace {

// Read through one descriptor, so that the mode checked is the file read.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::string firstLine(int fd)
{
    std::string text;
    char chunk[256];
    ssize_t got = 0;
    // Ends at a newline, the end of the file or a failed read, and asks for no more once 4096
    // bytes are in.
    while (text.find('\n') == std::string::npos && text.size() < 4096 && (got = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(got));
    // Without a newline find gives npos, and the whole text is the line.
    text = text.substr(0, text.find('\n'));
    // A file with CRLF line ends would otherwise give a password ending in '\r'.
    if (text.ends_with('\r'))
        text.pop_back();
    return text;
}

}  // namespace

std::string readPasswordFile(const std::filesystem::path& path)
{
    const std::string named = "password file " + path.string();
    const OpenFile file(path);
    struct stat status {};
    if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0)
        throw std::runtime_error("cannot read the " + named + ": " + std::string(strerrordesc_np(errno)));
    // Mode 0640 leaves 040 here and is refused; 0600 leaves 0 and passes.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error("the " + named + " is open to other users: chmod 600 it");
    std::string password = firstLine(file.fd());
    if (password.empty())
        throw std::runtime_error("the " + named + " is empty");
    return password;
}

}  // namespace varnok
