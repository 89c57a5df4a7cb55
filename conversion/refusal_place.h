#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/script_reverse.h"

namespace tarnwick {

// The refusal at a byte of the script: its line and column as an editor counts them, and the
// construct that starts there.
ReverseError RefusalAt(std::string_view script, std::size_t offset, RefusalKind kind,
                       LineEncoding encoding);

}  // namespace tarnwick
