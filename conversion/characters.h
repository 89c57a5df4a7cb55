#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/script_forms.h"

namespace tarnwick {

// The length of the character at `at` as a reader of the encoding sees it; a malformed
// sequence is taken a byte at a time.
std::size_t CharacterLength(std::string_view text, std::size_t at, LineEncoding encoding);

// Whether every byte above 0x7f is part of a whole character of the encoding.
bool IsWellFormed(std::string_view text, LineEncoding encoding);

}  // namespace tarnwick
