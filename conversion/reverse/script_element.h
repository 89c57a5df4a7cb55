#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/script_reverse.h"

namespace tarnwick::reverse {

// A line of a JavaScript script that is a script element's start or end tag to the HTML parser.
struct ScriptTagLine {
    enum class Kind {
        None,     // no tag: read as JavaScript
        Opens,    // a start tag whose text the browser runs as a classic script, in its place
        Closes,   // "</script>"
        Refused,  // a start tag whose text is not run so, or not known to be
    };
    Kind kind = Kind::None;
    std::size_t at = 0;  // in the line: where the tag, or a refused one's attribute, starts
    RefusalKind refusal = RefusalKind::NotModelledInBrowser;
};

// `line` is without its line end. As Chromium reads a start tag: the first of an attribute
// given twice counts, `type` (or, without it, "text/" and `language`) must name JavaScript by
// one of the HTML standard's MIME type essences, without parameters, `for` and `event` together
// must name the window's onload, and `src`, `nomodule`, or any attribute not known to leave the
// text as it runs, are refused.
ScriptTagLine ReadScriptTagLine(std::string_view line);

}  // namespace tarnwick::reverse
