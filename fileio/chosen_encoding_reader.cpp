/*
 * Loads a file into memory up to a limit, holds it strictly to the chosen charset and decodes it.
 * UTF-16 is first transcoded to UTF-8, while other charsets are checked in place, and both paths
 * meet in DecodeText. Two encodings are carried along: one describes the bytes as they now stand
 * in the buffer, the other is reported to the caller. Each refusal returns a message in place of
 * the text.
 */
#include "fileio/chosen_encoding_reader.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "conversion/codec.h"
#include "fileio/file_descriptor.h"
#include "fileio/file_messages.h"
#include "fileio/utf16_transcoder.h"
#include "fileio/whole_io.h"

namespace tarnwick {
namespace {

QString NotTextInMessage(const QString& path, Charset charset) {
    return NotTextInCharsetMessage(path, CharsetName(charset));
}

// At most capacity + 1 bytes, so that a file over the limit is told apart. A FIFO nobody writes
// to reads as empty instead of freezing the window.
FileResult<QByteArray> ReadBytes(const QString& path, qint64 capacity) {
    // The non-blocking flag is meant for the open alone, which would otherwise wait for a FIFO's
    // writer. It is cleared before the reads, so that they wait for data instead of failing when
    // none has arrived yet.
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        return Failure(CannotOpenFileMessage(path, errno));
    }
    struct stat status {};
    // Opening a directory for reading succeeds, so it has to be refused here. The zeroed status
    // keeps S_ISDIR false when fstat fails, and errno is then reported.
    if (::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return Failure(CannotOpenFileMessage(path, S_ISDIR(status.st_mode) ? EISDIR : errno));
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    QByteArray bytes;
    constexpr qsizetype kChunk = 1 << 20;
    while (bytes.size() <= capacity) {
        const qsizetype at = bytes.size();
        // With a capacity of 1,500,000 the first round asks for 1,048,576 bytes and the second for
        // 451,425, one more than the limit allows in total.
        const auto wanted = static_cast<std::size_t>(std::min<qint64>(kChunk, capacity + 1 - at));
        bytes.resize(at + static_cast<qsizetype>(wanted));
        const auto got = ReadWhole(file.get(), std::span(bytes.data() + at, wanted));
        if (!got) {
            return Failure(CannotOpenFileMessage(path, got.error()));
        }
        // Drops the unfilled end of the chunk before any exit from the loop, so the size counts
        // only bytes that were read.
        bytes.resize(at + static_cast<qsizetype>(*got));
        if (*got < wanted) {
            break;
        }
    }
    if (bytes.size() > capacity) {
        return Failure(TextExceedsCapacityMessage());
    }
    return bytes;
}

}  // namespace

FileResult<DecodedText> ReadTextFileAs(const QString& path, qint64 capacity, Charset charset) {
    FileResult<QByteArray> read = ReadBytes(path, capacity);
    if (!read) {
        return std::unexpected(read.error());
    }
    QByteArray bytes = std::move(*read);
    TextEncoding encoding{charset, false};
    TextEncoding bytesEncoding = encoding;
    if (const std::optional<std::endian> order = Utf16ByteOrder(charset)) {
        const std::string_view markBytes =
            order == std::endian::little ? kUtf16LeMark : kUtf16BeMark;
        const QByteArrayView mark(markBytes.data(), std::ssize(markBytes));
        // Only the chosen order's mark is skipped; the opposite one goes to the transcoder like
        // any other bytes.
        const qsizetype skip = bytes.startsWith(mark) ? mark.size() : 0;
        Utf16Transcoder transcoder(*order);
        std::string utf8;
        const bool whole =
            transcoder.Feed(std::string_view(bytes.constData() + skip,
                                             static_cast<std::size_t>(bytes.size() - skip)),
                            &utf8) &&
            transcoder.Finish();
        if (!whole) {
            return Failure(transcoder.fault() == Utf16Transcoder::Fault::ZeroCharacter
                               ? ZeroCharacterMessage(path)
                               : NotTextInMessage(path, charset));
        }
        bytes = QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
        // The buffer now holds UTF-8 with no mark, and DecodeText must be told so; the caller
        // still gets the UTF-16 charset.
        bytesEncoding = {Charset::Utf8, false};
    } else {
        // The editor's text would end at a zero byte.
        if (bytes.contains('\0')) {
            return Failure(NotTextFileMessage(path));
        }
        if (charset == Charset::Utf8) {
            // The mark stays in the buffer, so both encodings have to record it.
            encoding.byteOrderMark = bytesEncoding.byteOrderMark =
                bytes.startsWith(QByteArrayView(kUtf8Mark.data(), std::ssize(kUtf8Mark)));
        }
        // Windows-1252 maps every byte; the other two may not hold these bytes.
        if (charset != Charset::Windows1252) {
            // Stateless makes a character cut off at the end of the file an error; a decoder that
            // keeps state would wait for more input and report none.
            QStringDecoder check(charset == Charset::Utf8 ? "UTF-8" : "GB18030",
                                 QStringConverter::Flag::Stateless);
            // The decoder works when its result is taken as a string.
            [[maybe_unused]] const QString decoded = check.decode(bytes);
            if (check.hasError()) {
                return Failure(NotTextInMessage(path, charset));
            }
        }
    }
    return DecodedText{DecodeText(bytes, bytesEncoding), encoding};
}

}  // namespace tarnwick
