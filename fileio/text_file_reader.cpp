#include "fileio/text_file_reader.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/codec.h"
#include "fileio/encoding_detector.h"
#include "fileio/file_descriptor.h"
#include "fileio/file_messages.h"
#include "fileio/interrupted_call.h"

namespace tarnwick {
namespace {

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

// Reads up to capacity + 1 bytes, so that an endless device stops too, and no further than the
// first piece the detector refuses. Gives the errno on failure.
int ReadUpTo(int fd, qint64 capacity, QByteArray& bytes, EncodingDetector& detector,
             bool& refused) {
    struct stat status {};
    ::fstat(fd, &status);
    bytes.reserve(static_cast<qsizetype>(std::min<qint64>(status.st_size, capacity) + 1));
    constexpr qsizetype kChunk = 1 << 20;
    while (bytes.size() <= capacity) {
        const qsizetype at = bytes.size();
        bytes.resize(at + static_cast<qsizetype>(std::min<qint64>(kChunk, capacity + 1 - at)));
        const ssize_t got = RetryingInterrupted(
            [&] { return ::read(fd, bytes.data() + at, static_cast<size_t>(bytes.size() - at)); });
        bytes.resize(at + std::max<qsizetype>(got, 0));
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
        if (!detector.Feed(
                std::string_view(bytes.constData() + at, static_cast<std::size_t>(got)))) {
            refused = true;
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
    EncodingDetector detector;
    bool refused = false;
    if (const int errnum = ReadUpTo(file.get(), capacity, bytes, detector, refused)) {
        return Failure(CannotOpenFileMessage(path, errnum));
    }
    if (bytes.size() > capacity && !refused) {
        return Failure(TextExceedsCapacityMessage());
    }
    FileResult<TextEncoding> encoding = detector.Finish(path);
    if (!encoding) {
        return std::unexpected(encoding.error());
    }
    // UTF-16 becomes UTF-8 first, which DecodeText reads.
    TextEncoding bytesEncoding = *encoding;
    if (const std::optional<std::endian> order = Utf16ByteOrder(encoding->charset)) {
        Utf16Transcoder transcoder(*order);
        std::string utf8;
        transcoder.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))
                            .substr(kUtf16LeMark.size()),
                        &utf8);
        bytes = QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
        bytesEncoding = {Charset::Utf8, false};
    }
    return DecodedText{DecodeText(bytes, bytesEncoding), *encoding};
}

}  // namespace tarnwick
