#include <cstdio>
#include <span>

#include "cli/convert_command.h"
#include "cli/exact_conversion.h"
#include "cli/options.h"
#include "cli/reverse_command.h"

int main(int argc, char** argv) {
    using tarnwick::Options;
    const tarnwick::ParsedOptions parsed =
        tarnwick::ParseOptions(std::span<const char* const>(argv + 1, argc - 1));
    const Options& options = parsed.options;
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tarnwick-convert: %s\n\n%.*s", parsed.error.c_str(),
                     static_cast<int>(tarnwick::UsageText().size()), tarnwick::UsageText().data());
        return 2;
    }
    switch (options.action) {
        case Options::Action::Help:
            std::fwrite(tarnwick::UsageText().data(), 1, tarnwick::UsageText().size(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Options::Action::Version:
            std::printf("tarnwick-convert %s\n", TARNWICK_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Options::Action::Convert:
            break;
    }
    if (options.reverse) {
        return tarnwick::RunReverse(options);
    }
    return options.exact ? tarnwick::RunExactConversion(options) : tarnwick::RunConversion(options);
}
