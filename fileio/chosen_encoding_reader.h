#pragma once

#include <QString>
#include <QtGlobal>

#include "fileio/file_error.h"
#include "fileio/text_encoding.h"

namespace tarnwick {

// Reads a whole text file as ReadTextFile does, but in the encoding the user chose instead of the
// one found: for reloading a page whose bytes happen to be valid in more than one. A UTF-16 mark
// of the chosen byte order is skipped, a UTF-8 one remembered. Bytes that are no text in the
// chosen encoding, and a zero byte or character, are refused with a message saying so.
FileResult<DecodedText> ReadTextFileAs(const QString& path, qint64 capacity, Charset charset);

}  // namespace tarnwick
