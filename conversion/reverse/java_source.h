#pragma once

// Two rules of Java's source that a Jsp page's literals are read through: \u escapes are read
// before the lexer sees the text, and a string constant holds at most 65,535 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion/script_forms.h"
#include "conversion/script_reverse.h"

namespace tarnwick::reverse {

// In modified UTF-8, as a class file stores a string constant.
std::size_t JavaConstantBytes(std::uint32_t code);

// The same for a character as it stands in the source; in GB18030 and Windows-1252 the most
// it can take.
std::size_t JavaConstantBytes(std::string_view character, LineEncoding encoding);

struct JavaUnicodeEscape {
    std::uint32_t code = 0;
    std::size_t end = 0;                 // just past the escape
    std::optional<RefusalKind> refused;  // then there is no escape
};

// \uHHHH, with any number of u, at `backslash`; a high and a low surrogate in a row make one
// character. A lone surrogate names no character. (No std::expected in conversion/: the fuzz
// build's clang 14 cannot compile libstdc++ 12's.)
JavaUnicodeEscape ReadJavaUnicode(std::string_view text, std::size_t backslash);

}  // namespace tarnwick::reverse
