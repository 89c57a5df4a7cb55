#pragma once

#include <QString>

#include <cstddef>
#include <expected>
#include <utility>

#include "fileio/file_error.h"

namespace tarnwick {

// Large pieces keep the number of system calls small; both buffers stay a few MiB at most.
inline constexpr std::size_t kReadBytes = 1 << 20;
inline constexpr std::size_t kFlushBytes = 1 << 20;

// The converter's exit status.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;  // a file could not be read or written, or a script reversed
inline constexpr int kExitUsage = 2;

// Why the converter stops: a file's failure (kExitError), or a usage error (kExitUsage), found in
// the arguments or only once the input showed its form.
struct CommandFailure {
    CommandFailure(FileError failure) : error(std::move(failure)) {}  // every file failure is one
    FileError error;
    int status = kExitError;
    bool withUsage = false;  // the usage text follows the message
};
using CommandResult = std::expected<void, CommandFailure>;

// A usage error; its message may hold argument bytes that are no UTF-8 (as PathText gives them).
CommandFailure UsageFailure(const QString& message, bool withUsage);

// Prints the failure on standard error, a file's as the window would show it, a usage error
// after the program's name; gives its exit status. The one place where the converter reports.
int Report(const CommandFailure& failure);

}  // namespace tarnwick
