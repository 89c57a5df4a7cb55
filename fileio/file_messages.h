#pragma once

#include <QString>

#include <cstddef>

namespace tarnwick {

// The messages of failed file commands, worded as the window shows them. They come without the
// final full stop: whoever shows a message adds it (see WithFullStop).

// The C library's description of errnum, without trailing blanks, line breaks or full stops.
QString SystemErrorText(int errnum);

// Cannot open file "PATH". <description>
QString CannotOpenFileMessage(const QString& path, int errnum);

// Cannot create file "PATH". <description>
QString CannotCreateFileMessage(const QString& path, int errnum);

// Stream write error
QString StreamWriteErrorMessage();

// For a file that holds a zero byte.
QString NotTextFileMessage(const QString& path);

// For a file larger than the source editor takes.
QString TextExceedsCapacityMessage();

// For a script whose bytes are neither UTF-8 nor GB18030 (the reverse reads only those).
QString UnknownEncodingMessage(const QString& path);

// For a UTF-16 file that holds the character U+0000.
QString ZeroCharacterMessage(const QString& path);

// For a file that starts with a UTF-16 byte-order mark but is not well-formed UTF-16.
QString NotUtf16TextMessage(const QString& path);

// For a script line that the reverse cannot read without running it: the line's number, and
// its start, followed by an ellipsis where it goes on.
QString NotALiteralMessage(std::size_t line, const QString& excerpt, bool cut);

// The message as it is shown: a full stop is added after a last character that sorts after the
// full stop (so not after ".", "!" or a blank).
QString WithFullStop(const QString& message);

}  // namespace tarnwick
