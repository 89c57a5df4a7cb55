#pragma once

#include <string>

namespace tarnwick {

// Appends a character in GB18030, as the reverse needs for an escape in a GB18030 script; false
// for a code that is no character. The engine's own writer knows only a few characters.
bool AppendGb18030Character(char32_t code, std::string& out);

}  // namespace tarnwick
