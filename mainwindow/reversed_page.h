#pragma once

#include <QString>

#include "conversion/script_reverse.h"
#include "fileio/file_error.h"
#include "fileio/text_encoding.h"

namespace tarnwick {

// What the script writes when it runs, as text for the output editor, and the charset it is
// in: the script is read in the charset of a script for the page imported last (the one Save
// writes), or in UTF-8 where that charset cannot hold it, as Convert reads a page; where the
// script names its encoding (a Jsp page directive, an Asp CodePage), those bytes are read, and
// the page written, in that one, as its server does. The page is decoded from the same, its line
// breaks made LF. Fails at the first construct that is not a literal, with its place in the
// script's text, or saying that the script or the page is not text in that encoding. KeepCode
// gives a template instead, and fails for a script of no template form.
struct ReversedScript {
    QString page;
    Charset charset;
};
FileResult<ReversedScript> ReversedPage(const QString& script, const TextEncoding& page,
                                        ReverseMode mode = ReverseMode::Page);

// Whether the script's start reads as a template form's, so that KeepCode can apply.
bool CanKeepAsTemplate(const QString& script);

}  // namespace tarnwick
