#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/standard_descriptors.h"
#include "fileio/file_messages.h"
#include "fileio/path_text.h"
#include "fileio/whole_io.h"

namespace tarnwick {

FileResult<> InputFile::Open(const std::string& path) {
    FileResult<> opened = OpenDescriptor(path);
    struct stat status {};
    if (opened && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
        // Standard input may start anywhere in its file: `(read line; tarnwick-convert) < page`.
        start_ = ::lseek(fd_, 0, SEEK_CUR);
    }
    return opened;
}

FileResult<> InputFile::Rewind() {
    if (::lseek(fd_, start_, SEEK_SET) < 0) {
        return Failure(CannotOpenFileMessage(name_, errno));
    }
    return {};
}

FileResult<> InputFile::OpenDescriptor(const std::string& path) {
    if (path == "-") {
        name_ = QStringLiteral("(standard input)");
        fd_ = STDIN_FILENO;
        // Found before the output is opened, so that a closed input leaves the output untouched.
        if (!StandardInputReadable()) {
            return Failure(CannotOpenFileMessage(name_, EBADF));
        }
        return {};
    }
    name_ = PathText(path);
    owned_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!owned_) {
        return Failure(CannotOpenFileMessage(name_, errno));
    }
    fd_ = owned_.get();
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return {};
}

FileResult<std::size_t> InputFile::Read(std::span<char> buffer) {
    // The whole buffer where the source allows, so that pipes still give large pieces.
    const auto got = ReadWhole(fd_, buffer);
    if (!got) {
        // A directory opens without complaint and only fails here (EISDIR).
        return Failure(CannotOpenFileMessage(name_, got.error()));
    }
    return *got;
}

}  // namespace tarnwick
