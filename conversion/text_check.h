#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/byte_scan.h"

namespace tarnwick {

// Whether bytes are well formed in an encoding, checked as fast as the scanner skips ASCII: a
// page of markup is mostly ASCII, and only the characters between its runs are decoded.
struct TextCheck {
    bool valid = true;  // up to `cut`
    // Where a character begins that the end of the bytes cuts off (the next piece may finish
    // it), or the bytes' size.
    std::size_t cut = 0;
};

// UTF-8 with no overlong forms, no surrogates and nothing above U+10FFFF.
TextCheck CheckUtf8(std::string_view bytes, scan::Level level = scan::ActiveLevel());

// GB18030 as ICU's decoder takes it: one, two or four bytes, the four-byte ones only where
// they stand for a character.
TextCheck CheckGb18030(std::string_view bytes, scan::Level level = scan::ActiveLevel());

}  // namespace tarnwick
