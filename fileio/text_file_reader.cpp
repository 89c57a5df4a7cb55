#include "fileio/text_file_reader.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fileio/file_messages.h"
#include "fileio/line_breaks.h"

namespace tarnwick {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Opened without blocking, so that a FIFO nobody writes to reads as empty instead of freezing
// the window; then switched back to blocking reads.
int OpenForReading(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int errnum = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(fd);
        return -errnum;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads up to capacity + 1 bytes, so that an endless device stops too. Gives the errno on failure.
int ReadUpTo(int fd, qint64 capacity, QByteArray& bytes) {
    struct stat status {};
    ::fstat(fd, &status);
    bytes.reserve(static_cast<qsizetype>(std::min<qint64>(status.st_size, capacity) + 1));
    constexpr qsizetype kChunk = 1 << 20;
    while (bytes.size() <= capacity) {
        const qsizetype at = bytes.size();
        bytes.resize(at + static_cast<qsizetype>(std::min<qint64>(kChunk, capacity + 1 - at)));
        const ssize_t got = ::read(fd, bytes.data() + at, static_cast<size_t>(bytes.size() - at));
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        bytes.resize(at + std::max<qsizetype>(got, 0));
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
    }
    return 0;
}

}  // namespace

FileResult<DecodedText> ReadTextFile(const QString& path, qint64 capacity) {
    const FileDescriptor file(OpenForReading(path));
    if (file.get() < 0) {
        return Failure(CannotOpenFileMessage(path, -file.get()));
    }
    QByteArray bytes;
    if (const int errnum = ReadUpTo(file.get(), capacity, bytes)) {
        return Failure(CannotOpenFileMessage(path, errnum));
    }
    if (bytes.size() > capacity) {
        return Failure(TextExceedsCapacityMessage());
    }
    if (bytes.contains('\0')) {
        return Failure(NotTextFileMessage(path));
    }
    std::optional<DecodedText> decoded = DecodeText(NormaliseLineBreaks(bytes));
    if (!decoded) {
        return Failure(UnknownEncodingMessage(path));
    }
    return *std::move(decoded);
}

}  // namespace tarnwick
