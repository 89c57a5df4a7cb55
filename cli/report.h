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

// Why a command failed: a file's failure (kExitError), or a usage error that only the input
// showed (kExitUsage).
struct CommandFailure {
    CommandFailure(FileError failure) : error(std::move(failure)) {}  // every file failure is one
    FileError error;
    bool usage = false;
};
using CommandResult = std::expected<void, CommandFailure>;

// Prints the message, as the window would show it, on standard error; gives kExitError. The
// one place where the converter reports a failure.
int Report(const QString& message);

}  // namespace tarnwick
