#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "conversion/script_reverse.h"

namespace tarnwick {

// The refusal at a byte of the script: its line and column as an editor counts them, and the
// construct that starts there.
// `read` hears how far the script has been read, so that a caller can give pages back.
ReverseError RefusalAt(std::string_view script, std::size_t offset, RefusalKind kind,
                       LineEncoding encoding,
                       const std::function<void(std::size_t read)>& read = nullptr);

}  // namespace tarnwick
