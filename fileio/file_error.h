#pragma once

#include <QString>

#include <expected>

namespace tarnwick {

// Every fallible step gives std::expected: its value, or why it failed. Why is kept as
// structure for as long as the step does not know what the user asked for: an errno below the
// layer that has a file name (SystemResult), a ReverseError in conversion/ (standard C++, no
// text). The step that knows the file and the command words it, with fileio/file_messages.h,
// into a FileError; that is what reaches tarnwick-convert's main (as a CommandFailure, which
// adds the exit status, a usage error's included) and the window's message box, and each shows
// it in one place (Report, RunHandler).

// Why a file command failed, worded as the window shows it, without the final full stop.
struct FileError {
    QString message;
    // Where the fault lies in the text the command read (a refused script's construct), when it
    // lies in one place; the window selects it.
    qsizetype start = 0;
    qsizetype length = 0;
};

template <class T = void>
using FileResult = std::expected<T, FileError>;

inline std::unexpected<FileError> Failure(QString message) {
    return std::unexpected(FileError{std::move(message)});
}

// A system call's value, or its errno.
template <class T = void>
using SystemResult = std::expected<T, int>;

}  // namespace tarnwick
