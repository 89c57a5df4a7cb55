#pragma once

#include <QString>

#include "fileio/text_encoding.h"

namespace tarnwick {

// What the script writes when it runs, as text for the output editor: the script is read in
// the charset of a script for the page imported last (the one Save writes), and the page
// decoded from the same, its line breaks made LF. Raises a UserError naming the first line that is
// not a literal, or saying that the page is not text in that encoding.
QString ReversedPage(const QString& script, const TextEncoding& page);

}  // namespace tarnwick
