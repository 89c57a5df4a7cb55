#pragma once

#include <QString>

#include "conversion/script_reverse.h"
#include "fileio/text_encoding.h"
#include "mainwindow/error_display.h"

namespace tarnwick {

// A script that cannot be reversed, with the place of the construct in the script's text.
class RefusedScript : public UserError {
  public:
    RefusedScript(const QString& message, qsizetype start, qsizetype length)
        : UserError(message), start(start), length(length) {}
    qsizetype start;
    qsizetype length;
};

// What the script writes when it runs, as text for the output editor: the script is read in
// the charset of a script for the page imported last (the one Save writes), and the page
// decoded from the same, its line breaks made LF. Raises a RefusedScript at the first construct
// that is not a literal, or a UserError saying that the page is not text in that encoding.
// KeepCode gives a template instead, and a UserError for a script of no template form.
QString ReversedPage(const QString& script, const TextEncoding& page,
                     ReverseMode mode = ReverseMode::Page);

// Whether the script's start reads as a template form's, so that KeepCode can apply.
bool CanKeepAsTemplate(const QString& script);

}  // namespace tarnwick
