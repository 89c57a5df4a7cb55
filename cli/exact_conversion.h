#pragma once

#include "cli/options.h"

namespace tarnwick {

// The --exact conversion: the input is read whole, since one byte anywhere can decide its
// encoding (UTF-8 when valid, else GB18030, as the window's Import decides), and the script is
// written in that same encoding. Returns the exit status: 0 when the whole script was written,
// 1 after printing why not.
int RunExactConversion(const Options& options);

}  // namespace tarnwick
