#pragma once

#include "cli/options.h"
#include "cli/report.h"

namespace tarnwick {

// The --reverse run: writes what the script in options.input writes when it runs, in the
// script's encoding: the one it names itself (a Jsp page directive, an Asp CodePage), else
// --encoding, else the one its bytes are found in, as the window's Import decides. A regular
// file is mapped where it is and read once: its encoding is checked in the same reading, which
// starts on the guess its first bytes give and starts over should a later byte lower it. The
// page goes to standard output through a spool, so that nothing is written for a script that
// cannot be reversed; a file given with -o is replaced only once all is written. Where the
// encoding was found and the bytes are also text in another that could read them to another
// page, the script is read once more in each such encoding, refused if any gives another page.
// A pipe, and any UTF-16 script as UTF-8, is read through the converter's PageReader into an
// unnamed temporary file and mapped there. Fails with why the whole text could not be written.
CommandResult RunReverse(const Options& options);

}  // namespace tarnwick
