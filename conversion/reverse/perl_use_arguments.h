#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick::reverse {

// A version as perl reads one after "use": v5.12 and 5.12.0 by their parts, 5.012 as a decimal
// whose fraction gives three digits to each part (5.012 is 5.12.0, 5.12 is 5.120.0).
struct PerlVersion {
    enum class Read {
        NoVersion,  // a module's name, or nothing
        Version,
        Unread,  // a version in a form not read here (an underscore, more than 6 decimals...)
    };
    Read read = Read::NoVersion;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    bool AtLeast(unsigned wantedMajor, unsigned wantedMinor) const {
        return major != wantedMajor ? major > wantedMajor : minor >= wantedMinor;
    }
};

// `arguments` is what follows "use" up to its semicolon, blanks first stripped.
PerlVersion ReadPerlVersion(std::string_view arguments);

// Whether the list after "use warnings" makes any category fatal: FATAL as a word of its own
// ('FATAL', qw(FATAL all), FATAL => "misc"), which NONFATAL is not.
bool NamesFatalWarnings(std::string_view list);

// The first backslash from `from` that starts an escape perl warns about where it stands in an
// interpolating literal: \q, \8, \E, a \x or an octal escape that a character ends early, \x{}
// holding more than hex digits or naming a character above 0xFF. Read over the whole text,
// comments and single-quoted literals too, so it may find one that perl does not read so.
std::size_t FirstWarnedEscape(std::string_view text, std::size_t from);

}  // namespace tarnwick::reverse
