#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/script_forms.h"

namespace tarnwick {

// The length of the character at `at` as a reader of the encoding sees it: a UTF-8 lead byte
// with the continuation bytes that follow it, up to the number it announces; any other byte
// that starts no character alone.
std::size_t CharacterLength(std::string_view text, std::size_t at, LineEncoding encoding);

// Whether every byte above 0x7f is part of a whole, well-formed character of the encoding (for
// UTF-8: no sequence cut short, overlong, a surrogate or above U+10FFFF).
bool IsWellFormed(std::string_view text, LineEncoding encoding);

}  // namespace tarnwick
