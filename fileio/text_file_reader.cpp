/*
 * Turns a file on disk into decoded text in one pass over its bytes. The descriptor is opened
 * first, then the bytes are read in pieces that go both into one buffer and through the detector,
 * so a refusal can end the reading early. Only after the last piece is the detector asked for the
 * encoding, and the whole buffer is then decoded at once. System errors become messages that name
 * the path.
 */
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
SystemResult<FileDescriptor> OpenForReading(const QString& path) {
    FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        return std::unexpected(errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        // The status starts zeroed, so a failed fstat does not look like a directory and its errno
        // is given; a directory, which open accepts for reading, gives EISDIR.
        return std::unexpected(S_ISDIR(status.st_mode) ? EISDIR : errno);
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

// Reads up to capacity + 1 bytes, so that an endless device stops too, and no further than the
// first piece the detector refuses; gives whether the detector refused one.
SystemResult<bool> ReadUpTo(int fd, qint64 capacity, QByteArray& bytes,
                            EncodingDetector& detector) {
    struct stat status {};
    ::fstat(fd, &status);
    // Capped by capacity, so a huge file does not reserve its full size.
    bytes.reserve(static_cast<qsizetype>(std::min<qint64>(status.st_size, capacity) + 1));
    constexpr qsizetype kChunk = 1 << 20;
    while (bytes.size() <= capacity) {
        const qsizetype at = bytes.size();
        // With a capacity of 3 MiB this asks for three pieces of 1 MiB and then for a single byte;
        // getting that byte is what shows the file to be too long.
        bytes.resize(at + static_cast<qsizetype>(std::min<qint64>(kChunk, capacity + 1 - at)));
        const ssize_t got = RetryingInterrupted(
            [&] { return ::read(fd, bytes.data() + at, static_cast<size_t>(bytes.size() - at)); });
        bytes.resize(at + std::max<qsizetype>(got, 0));
        if (got < 0) {
            return std::unexpected(errno);
        }
        if (got == 0) {
            break;
        }
        if (!detector.Feed(
                std::string_view(bytes.constData() + at, static_cast<std::size_t>(got)))) {
            return true;
        }
    }
    return false;
}

}  // namespace

FileResult<DecodedText> ReadTextFile(const QString& path, qint64 capacity) {
    const SystemResult<FileDescriptor> file = OpenForReading(path);
    if (!file) {
        return Failure(CannotOpenFileMessage(path, file.error()));
    }
    QByteArray bytes;
    EncodingDetector detector;
    const SystemResult<bool> refused = ReadUpTo(file->get(), capacity, bytes, detector);
    if (!refused) {
        return Failure(CannotOpenFileMessage(path, refused.error()));
    }
    // A refusal comes before the size: a refused file goes on to Finish even when it is also over
    // capacity.
    if (bytes.size() > capacity && !*refused) {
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
    // The text is decoded by what the buffer now holds, but the encoding handed back is the file's
    // own, so a UTF-16 file is still reported as UTF-16.
    return DecodedText{DecodeText(bytes, bytesEncoding), *encoding};
}

}  // namespace tarnwick
