#include "cli/input_file.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/file_messages.h"

namespace tarnwick {

InputFile::~InputFile() {
    if (ownsFd_) {
        ::close(fd_);
    }
}

bool InputFile::Open(const std::string& path) {
    if (path == "-") {
        name_ = QStringLiteral("(standard input)");
        fd_ = STDIN_FILENO;
        return true;
    }
    name_ = QFile::decodeName(path.c_str());
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = CannotOpenFileMessage(name_, errno);
        return false;
    }
    ownsFd_ = true;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

std::ptrdiff_t InputFile::Read(std::span<char> buffer) {
    // Fill the whole buffer where the source allows, so that pipes still give large pieces.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // A directory opens without complaint and only fails here (EISDIR).
            error_ = CannotOpenFileMessage(name_, errno);
            return -1;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(filled);
}

}  // namespace tarnwick
