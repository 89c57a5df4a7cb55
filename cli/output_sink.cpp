#include "cli/output_sink.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/standard_descriptors.h"
#include "fileio/file_messages.h"
#include "fileio/path_text.h"
#include "fileio/safe_file_writer.h"
#include "fileio/save_target.h"
#include "fileio/whole_io.h"

namespace tarnwick {
namespace {

// The descriptor that path names among those we already have, if any.
std::optional<int> OwnDescriptor(const std::string& path) {
    if (const std::optional<int> fd = DescriptorNamed(path)) {
        return fd;
    }
    // Catches an ordinary path to the file that standard output was redirected to, as in `-o log
    // >> log`, by comparing device and inode. A path that does not exist yet fails in stat and is
    // treated as a new file.
    struct stat named {};
    struct stat out {};
    if (::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
        named.st_dev == out.st_dev && named.st_ino == out.st_ino) {
        return STDOUT_FILENO;
    }
    return std::nullopt;
}

// Where a regular file open on fd ends, when writes to it go there and it may be cut back to
// that size: nothing else to cut back to, and not a file that may only grow. Not one open to
// append either, which others may be appending to as well: a cut would take their bytes.
std::optional<off_t> WrittenAtEnd(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    if (int attributes = 0;
        ::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & FS_APPEND_FL) != 0) {
        return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        return std::nullopt;
    }
    if ((flags & O_APPEND) != 0 || ::lseek(fd, 0, SEEK_CUR) != status.st_size) {
        return std::nullopt;
    }
    return status.st_size;
}

}  // namespace

bool OutputSink::MayTakeBack(const std::optional<std::string>& path) {
    if (!path || *path == "-") {
        return WrittenAtEnd(STDOUT_FILENO).has_value();
    }
    if (const auto fd = OwnDescriptor(*path)) {
        return WrittenAtEnd(*fd).has_value();
    }
    // Anything but a device or a FIFO is written beside or kept until the commit.
    struct stat status {};
    return ::stat(path->c_str(), &status) != 0 ? errno == ENOENT : S_ISREG(status.st_mode);
}

bool OutputSink::CanTakeBack() const {
    return file_ ? !file_->WritesThrough() : end_ >= 0;
}

void OutputSink::Abandon() {
    if (file_) {
        file_.reset();
    } else if (end_ >= 0 && ::ftruncate(fd_, end_) == 0) {
        ::lseek(fd_, end_, SEEK_SET);
    }
}

FileResult<> OutputSink::TakeBack() {
    if (!file_) {
        if (::ftruncate(fd_, end_) != 0 || ::lseek(fd_, end_, SEEK_SET) != end_) {
            return Failure(StreamWriteErrorMessage(name_, errno));
        }
        return {};
    }
    // Dropped unfinished, the writer leaves the target as it was.
    file_.reset();
    file_ = std::make_unique<SafeFileWriter>(path_);
    if (input_) {
        file_->KeepFromWritingInto(*input_, inputName_);
    }
    return file_->Open();
}

// The constructor and destructor are defined here because unique_ptr needs the complete
// SafeFileWriter, which the header only declares.
OutputSink::OutputSink() = default;
OutputSink::~OutputSink() = default;

FileResult<> OutputSink::Open(const std::optional<std::string>& path,
                              const std::optional<FileIdentity>& input, const QString& inputName) {
    if (!path || *path == "-") {
        name_ = QStringLiteral("(standard output)");
        fd_ = STDOUT_FILENO;
    } else if (const auto fd = OwnDescriptor(*path)) {
        name_ = PathText(*path);
        if (*fd == STDIN_FILENO) {
            return Failure(StandardInputAsOutputMessage(name_));
        }
        if (!WritableAtStart(*fd)) {
            return Failure(CannotCreateFileMessage(name_, EBADF));
        }
        fd_ = *fd;
    } else {
        name_ = PathText(*path);
        path_ = *path;
        input_ = input;
        inputName_ = inputName;
        file_ = std::make_unique<SafeFileWriter>(*path);
        if (input) {
            file_->KeepFromWritingInto(*input, inputName);
        }
        return file_->Open();
    }
    // Appending to the file being read would read the script back for ever.
    if (input && RegularFileIdentity(fd_) == input) {
        return Failure(InputIsOutputMessage(inputName, name_));
    }
    end_ = WrittenAtEnd(fd_).value_or(-1);
    return {};
}

FileResult<> OutputSink::Write(std::string_view bytes) {
    if (file_) {
        return file_->Write(bytes);
    }
    if (auto written = WriteWhole(fd_, bytes); !written) {
        return Failure(StreamWriteErrorMessage(name_, written.error()));
    }
    return {};
}

FileResult<> OutputSink::Finish() {
    if (!file_) {
        return {};
    }
    FileResult<> committed = file_->Commit();
    file_.reset();  // nothing left to take back
    return committed;
}

}  // namespace tarnwick
