#pragma once

#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <span>

#include "fileio/file_error.h"

namespace tarnwick {

// Reads the new content from offset on into buffer; gives the number of bytes read.
using NewContentReader = std::function<SystemResult<std::size_t>(off_t offset, std::span<char>)>;

// Writes new content over an open regular file (read and write) and cuts it to newSize at the end,
// so that the file keeps its links, owner, mode and folder entry. The old content is kept aside
// first (see Spool); when the write fails it is written back, and the message says whether that
// worked. A signal that would end the program meanwhile is deferred: the old content is written
// back, unless the new one was already all there, and then the program ends as the signal says.
FileResult<> OverwriteInPlace(int file, const QString& name, off_t newSize,
                              const NewContentReader& readNew);

}  // namespace tarnwick
