#include "cli/report.h"

#include <cstdio>

#include "fileio/file_messages.h"

namespace tarnwick {

int Report(const QString& message) {
    std::fprintf(stderr, "%s\n", WithFullStop(message).toLocal8Bit().constData());
    return 1;
}

}  // namespace tarnwick
