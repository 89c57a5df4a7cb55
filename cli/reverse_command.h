#pragma once

#include "cli/options.h"

namespace tarnwick {

// The --reverse run: writes what the script in options.input writes when it runs, in the
// script's encoding. A first pass learns the encoding (as the window's Import decides) and
// checks every line, so that nothing is written for a script that cannot be reversed; a
// second pass writes. A regular file is read twice, anything else is held in memory. Returns
// the exit status: 0 when the whole text was written, 1 after printing why not.
int RunReverse(const Options& options);

}  // namespace tarnwick
