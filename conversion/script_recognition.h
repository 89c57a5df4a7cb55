#pragma once

#include <span>
#include <string_view>

namespace tarnwick {

struct ScriptForm;

// A text that a script of one form starts with or holds.
struct Sign {
    std::string_view text;
    bool ignoreCase = false;
    bool wordEnds = false;    // no name character follows
    bool blankAfter = false;  // a blank, a line end or the end follows
    // For a tag, what its attributes (up to the first '>') must hold, or must not.
    std::string_view tagHolds = {};
    std::string_view tagLacks = {};
};

// What tells a script of a form from the others'. Read over the whole table in this order: the
// program a #! line runs, the first statement, the template tag that opens code first; among
// the forms that share that tag, what the script holds, then the directive's attributes and
// the print statements of each (from its literal rules); last, what it holds anywhere.
struct FormSigns {
    // How a file is named that a server runs as this form; the name decides before the text does.
    std::span<const std::string_view> fileEndings = {};
    std::span<const std::string_view> interpreters = {};  // a part of the program's name
    std::span<const Sign> firstStatement = {};
    std::span<const Sign> opensCode = {};  // a template's tags, wherever they stand
    std::span<const Sign> sharedTagHolds = {};
    std::span<const Sign> anywhere = {};
};

// The form of a script that the caller did not name: from its #! line, its first statement, or
// the tags of a template; null when nothing tells.
const ScriptForm* RecogniseForm(std::string_view script);

// The form a server runs a file of this name as, by its ending; null when no form claims it.
const ScriptForm* FormOfFileName(std::string_view name);

}  // namespace tarnwick
