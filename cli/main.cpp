#include <cerrno>
#include <csignal>
#include <cstdio>
#include <span>

#include "cli/convert_command.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/reverse_command.h"
#include "cli/standard_descriptors.h"
#include "fileio/file_messages.h"
#include "fileio/path_text.h"

namespace {

int PrintOrReport(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return 0;
    }
    return tarnwick::Report(
        tarnwick::StreamWriteErrorMessage(QStringLiteral("(standard output)"), errno));
}

}  // namespace

int main(int argc, char** argv) {
    if (!tarnwick::HoldClosedStandardDescriptors()) {
        return 1;
    }
    tarnwick::NoteDescriptorsAtStart();
    // A file size limit then fails the write with EFBIG, reported and recovered from, instead of
    // killing the converter half-way through writing a file over.
    std::signal(SIGXFSZ, SIG_IGN);
    using tarnwick::Options;
    const tarnwick::ParsedOptions parsed =
        tarnwick::ParseOptions(std::span<const char* const>(argv + 1, argc - 1));
    const Options& options = parsed.options;
    if (!parsed.error.empty()) {
        const std::string error =
            tarnwick::MessageBytes(tarnwick::QuotedControls(tarnwick::PathText(parsed.error)));
        std::fprintf(stderr, "tarnwick-convert: %s\n\n%.*s", error.c_str(),
                     static_cast<int>(tarnwick::UsageText().size()), tarnwick::UsageText().data());
        return 2;
    }
    switch (options.action) {
        case Options::Action::Help:
            return PrintOrReport(tarnwick::UsageText());
        case Options::Action::Version:
            return PrintOrReport("tarnwick-convert " TARNWICK_VERSION "\n");
        case Options::Action::Convert:
            break;
    }
    if (options.reverse) {
        return tarnwick::RunReverse(options);
    }
    return tarnwick::RunConversion(options);
}
