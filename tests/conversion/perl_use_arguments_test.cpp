#include <gtest/gtest.h>

#include <string_view>

#include "conversion/reverse/perl_use_arguments.h"

namespace tarnwick::reverse {
namespace {

// Versions as perl 5.36 reads them after "use" (its "Perl v5.120.0 required" for 5.12).
TEST(PerlUseArguments, AVersionIsReadAsPerlReadsIt) {
    struct VersionCase {
        std::string_view text;
        PerlVersion::Read read;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned patch = 0;
    };
    using Read = PerlVersion::Read;
    const VersionCase cases[] = {
        {"v5.12", Read::Version, 5, 12},
        {"v5.12.3 ", Read::Version, 5, 12, 3},
        {"5.12.0", Read::Version, 5, 12},
        {"5.012", Read::Version, 5, 12},
        {"5.0120", Read::Version, 5, 12},
        {"5.012001", Read::Version, 5, 12, 1},
        {"5.12", Read::Version, 5, 120},
        {"5.1", Read::Version, 5, 100},
        {"5\n", Read::Version, 5},
        {"v5", Read::Version, 5},
        {"CGI", Read::NoVersion},
        {"strict", Read::NoVersion},
        {"", Read::NoVersion},
        {"5.010_001", Read::Unread},
        {"5.012e0", Read::Unread},
        {"v5.12.0.1", Read::Unread},
        {"5.0120011", Read::Unread},
        {"5.", Read::Unread},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text);
        const PerlVersion version = ReadPerlVersion(c.text);
        EXPECT_EQ(version.read, c.read);
        if (c.read == Read::Version) {
            EXPECT_EQ(version.major, c.major);
            EXPECT_EQ(version.minor, c.minor);
            EXPECT_EQ(version.patch, c.patch);
        }
    }
}

TEST(PerlUseArguments, FatalIsAWordOfItsOwn) {
    for (const std::string_view list : {" FATAL => 'all'", " qw(FATAL all)", " 'FATAL'",
                                        " qw(NONFATAL misc FATAL utf8)", "FATAL"}) {
        EXPECT_TRUE(NamesFatalWarnings(list)) << list;
    }
    for (const std::string_view list : {"", " NONFATAL => 'all'", " 'all'", " FATALS", " fatal"}) {
        EXPECT_FALSE(NamesFatalWarnings(list)) << list;
    }
}

// The backslashes perl warns about in an interpolating literal; those it reads quietly are
// passed over, a backslash escaping a backslash too.
TEST(PerlUseArguments, FindsTheFirstEscapePerlWarnsAbout) {
    struct EscapeCase {
        std::string_view text;
        std::size_t at;
    };
    constexpr std::size_t kNone = std::string_view::npos;
    const EscapeCase cases[] = {
        {R"("a\qb")", 2},
        {R"("\n\t\x41\x{ff}\x{}\0018\377\_\%\$\@\e\\q\x4")", kNone},
        {R"("\xz")", 1},
        {R"("\x4 ")", 1},
        {R"("\x{4g}")", 1},
        {R"("\x{100}")", 1},
        {R"("\x{000041}")", kNone},
        {R"("\400")", 1},
        {R"("\18")", 1},
        {R"("\8")", 1},
        {R"("\E")", 1},
        {R"("\cA\o{101}")", kNone},
        {R"("\o{400}")", 1},
        {R"("\\" . "\v")", 8},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(FirstWarnedEscape(c.text, 0), c.at) << c.text;
    }
}

}  // namespace
}  // namespace tarnwick::reverse
