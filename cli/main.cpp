/*
 * Entry point of the command-line converter: it prepares the process, parses the arguments and
 * runs the one action they ask for. Parsing and running both yield a result, so errors of either
 * kind reach the user through the same Report call, which also gives the exit status.
 */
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

namespace {

tarnwick::FileResult<> Print(std::string_view text) {
    // fwrite may only fill stdio's buffer, so a full disk can first show at the flush; success
    // needs both.
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return {};
    }
    return tarnwick::Failure(
        tarnwick::StreamWriteErrorMessage(QStringLiteral("(standard output)"), errno));
}

tarnwick::CommandResult Run(const tarnwick::Options& options) {
    using tarnwick::Options;
    // Help and Version return from inside the switch; Convert leaves it, and options.reverse then
    // picks the direction.
    switch (options.action) {
        case Options::Action::Help:
            return Print(tarnwick::UsageText());
        case Options::Action::Version:
            return Print("tarnwick-convert " TARNWICK_VERSION "\n");
        case Options::Action::Convert:
            break;
    }
    return options.reverse ? tarnwick::RunReverse(options) : tarnwick::RunConversion(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything that may open a file, since a new descriptor takes the lowest free
    // number and could land on 0, 1 or 2.
    if (!tarnwick::HoldClosedStandardDescriptors()) {
        return tarnwick::kExitError;
    }
    tarnwick::NoteDescriptorsAtStart();
    // A file size limit then fails the write with EFBIG, reported and recovered from, instead of
    // killing the converter half-way through writing a file over.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto options = tarnwick::ParseOptions(std::span<const char* const>(argv + 1, argc - 1));
    const tarnwick::CommandResult done = options ? Run(*options) : std::unexpected(options.error());
    return done ? tarnwick::kExitOk : tarnwick::Report(done.error());
}
