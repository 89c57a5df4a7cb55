#pragma once

#include <QString>
#include <QtGlobal>

#include "fileio/file_error.h"
#include "fileio/text_encoding.h"

namespace tarnwick {

// Reads a whole text file for an editor: in the encoding EncodingDetector finds, every CR LF,
// lone CR and lone LF made LF. A file over `capacity` bytes, or one the detector refuses (a zero
// byte: its text would end there), is refused.
FileResult<DecodedText> ReadTextFile(const QString& path, qint64 capacity);

}  // namespace tarnwick
