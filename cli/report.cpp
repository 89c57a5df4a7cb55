#include "cli/report.h"

#include <cstdio>

#include "fileio/file_messages.h"
#include "fileio/path_text.h"

namespace tarnwick {

int Report(const QString& message) {
    // As bytes, so that a file name that is not UTF-8 shows as it is.
    const std::string bytes = MessageBytes(MessageAsShown(message)) + '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    return kExitError;
}

}  // namespace tarnwick
