#pragma once

#include <sys/types.h>

#include <optional>

#include "fileio/encoding_detector.h"

namespace tarnwick {

// Checks a regular file from `from` (where the bytes fed to the detector end) to its end in
// slices on several threads at once, each slice but the first starting where a character
// starts, and gives the detector their verdicts in order. The file's position is left alone.
// Returns where the check ended (the file's size as it began); nothing, and the detector as it
// was, where the file is too short to gain from it or a read came up short: the caller then
// reads on in order.
std::optional<off_t> CheckSlicesAtOnce(int fd, off_t from, EncodingDetector& detector);

}  // namespace tarnwick
