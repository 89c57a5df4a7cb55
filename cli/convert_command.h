#pragma once

#include "cli/options.h"
#include "cli/report.h"

namespace tarnwick {

// Converts options.input into options.output, streaming, in either mode (see PageReader); fails
// with why the whole script could not be written.
CommandResult RunConversion(const Options& options);

}  // namespace tarnwick
