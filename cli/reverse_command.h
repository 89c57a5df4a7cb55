#pragma once

#include "cli/options.h"
#include "cli/report.h"

namespace tarnwick {

// The --reverse run: writes what the script in options.input writes when it runs, in the
// script's encoding: the one it names itself (a Jsp page directive, an Asp CodePage), else
// --encoding, else the one its bytes are found in, as the window's Import decides, through the
// converter's PageReader. The script is read once to learn that, once to write (to standard
// output through a spool, so that nothing is written for a script that cannot be reversed; a
// file given with -o is replaced only once all is written), and, where the encoding was found
// and the bytes are also text in another that could read them to another page, once more in
// each such encoding, refused if any gives another page. A regular file is mapped where it is;
// a pipe, and any UTF-16 script as UTF-8, is kept in an unnamed temporary file and mapped
// there. Fails with why the whole text could not be written.
CommandResult RunReverse(const Options& options);

}  // namespace tarnwick
