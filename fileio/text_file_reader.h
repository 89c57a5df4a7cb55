#pragma once

#include <QString>
#include <QtGlobal>

#include "fileio/file_error.h"
#include "fileio/text_encoding.h"

namespace tarnwick {

// Reads a whole text file for an editor: decoded as DecodeText says, every CR LF, lone CR and
// lone LF made LF. A file over `capacity` bytes, one that holds a zero byte (not a text file:
// its text would end there), or one in neither UTF-8 nor GB18030 is refused.
FileResult<DecodedText> ReadTextFile(const QString& path, qint64 capacity);

}  // namespace tarnwick
