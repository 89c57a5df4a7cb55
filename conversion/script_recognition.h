#pragma once

#include <string_view>

#include "conversion/script_forms.h"

namespace tarnwick {

// The form of a script that the caller did not name: from its #! line, its first statement, or
// the tags of a template; null when nothing tells.
const ScriptForm* RecogniseForm(std::string_view script);

}  // namespace tarnwick
