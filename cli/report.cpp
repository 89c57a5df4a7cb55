/*
 * Builds usage failures and prints any failure to standard error, returning the status to exit
 * with. The status chooses the layout: a usage error gets the program's name in front and, if
 * asked for, the usage text after a blank line.
 */
#include "cli/report.h"

#include <cstdio>
#include <string>

#include "cli/options.h"
#include "fileio/file_messages.h"
#include "fileio/path_text.h"

namespace tarnwick {

CommandFailure UsageFailure(const QString& message, bool withUsage) {
    CommandFailure failure{FileError{message}};
    // The constructor marks each failure as a file error, so the status has to be changed
    // afterwards.
    failure.status = kExitUsage;
    failure.withUsage = withUsage;
    return failure;
}

int Report(const CommandFailure& failure) {
    // As bytes, so that a file name that is not UTF-8 shows as it is.
    std::string bytes;
    if (failure.status == kExitUsage) {
        bytes = "tarnwick-convert: " + MessageBytes(QuotedControls(failure.error.message)) + '\n';
        if (failure.withUsage) {
            bytes += '\n';
            bytes += UsageText();
        }
    } else {
        bytes = MessageBytes(MessageAsShown(failure.error.message)) + '\n';
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    return failure.status;
}

}  // namespace tarnwick
