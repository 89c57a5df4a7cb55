#pragma once

#include <QString>

#include <sys/types.h>

#include <expected>
#include <functional>

#include "fileio/file_error.h"

namespace tarnwick {

// Writes new content over an open regular file (read and write) and cuts it to newSize at the end,
// so that the file keeps its links, owner, mode and folder entry. The old content is kept aside
// first (see Spool); when the write fails it is written back, and the message says whether that
// worked. writeNew writes the new content over the start of the file it is given.
FileResult<> OverwriteInPlace(int file, const QString& name, off_t newSize,
                              const std::function<SystemResult<>(int file)>& writeNew);

}  // namespace tarnwick
