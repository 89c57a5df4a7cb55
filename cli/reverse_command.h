#pragma once

#include "cli/options.h"
#include "cli/report.h"

namespace tarnwick {

// The --reverse run: writes what the script in options.input writes when it runs, in the
// script's encoding. The script is read three times: once to learn its encoding, through the
// converter's PageReader (as the window's Import decides), once to check every statement when
// the text goes to standard output, so that nothing is written for a script that cannot be
// reversed (a file given with -o is replaced only once all is written, so that reading is left
// out), and once to write. A regular file is mapped where it is; a pipe, and any UTF-16 script
// as UTF-8, is kept in an unnamed temporary file and mapped there. Fails with why the whole text
// could not be written.
CommandResult RunReverse(const Options& options);

}  // namespace tarnwick
