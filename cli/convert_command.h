#pragma once

#include "cli/options.h"

namespace tarnwick {

// Converts options.input into options.output, streaming, in either mode (see PageReader), and
// returns the exit status: 0 when the whole script was written, 1 after printing why not.
int RunConversion(const Options& options);

}  // namespace tarnwick
