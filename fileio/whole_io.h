#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>

#include "fileio/file_error.h"

namespace tarnwick {

// read() and write() may stop short or be interrupted by a signal; these go on until the whole
// piece is done. Failures give the errno.

// Given instead of an errno when a file turned out shorter than it was a moment before: another
// program writes it at the same time (SystemErrorText says so).
inline constexpr int kChangedWhileRead = -1;

// Writes every byte, at the file position (offset < 0) or at offset.
SystemResult<> WriteWhole(int fd, std::string_view bytes, off_t offset = -1);

// Fills the buffer unless the end comes first; gives the number of bytes read.
SystemResult<std::size_t> ReadWhole(int fd, std::span<char> buffer, off_t offset = -1);

}  // namespace tarnwick
