/*
 * Checks how a command line is turned into options or into a refusal, without starting the
 * converter. One table holds command lines that parse and another those that do not; a loop over
 * each sends its rows through the same parse, then compares the options field by field or the
 * message by its start. As the rows of a table share one test, a failure prints the command line
 * it came from.
 */
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace tarnwick {
namespace {

std::expected<Options, CommandFailure> Parse(const std::vector<const char*>& args) {
    return ParseOptions(args);
}

std::string Shown(const std::vector<const char*>& args) {
    std::string line = "tarnwick-convert";
    for (const char* arg : args) {
        line += std::string(" ") + arg;
    }
    return line;
}

// What each accepted command line leaves in the options; the conversions themselves are the
// subprocess tests' concern.
struct Accepted {
    std::vector<const char*> args;
    // The defaults from here on are what an empty command line gives, so a row names only what its
    // arguments change, and a field that changes unasked fails the row.
    Options::Action action = Options::Action::Convert;
    std::string_view form = "javascript";
    bool formChosen = false;
    std::string_view style = "";  // empty: the form's default
    bool exact = false;
    bool reverse = false;
    std::string_view input = "-";
    // Nothing is stored either without -o or for "-o -", while "./-" is kept as a name.
    std::optional<std::string_view> output = std::nullopt;
};

// Help ends the reading: --bogus after it is not refused, though --exact before it has already
// been stored. After -- a word that starts with a dash is the input, and --style may come before
// its --form.
const Accepted kAccepted[] = {
    {.args = {}},
    {.args = {"page.html"}, .input = "page.html"},
    {.args = {"--form=Perl", "--exact"}, .form = "perl", .formChosen = true, .exact = true},
    {.args = {"--kind", "3", "--style", "nowdoc"},
     .form = "php",
     .formChosen = true,
     .style = "nowdoc"},
    {.args = {"--style=heredoc", "--form", "perl"},
     .form = "perl",
     .formChosen = true,
     .style = "heredoc"},
    {.args = {"--reverse", "old.asp"}, .reverse = true, .input = "old.asp"},
    {.args = {"-oout.js", "in"}, .input = "in", .output = "out.js"},
    {.args = {"--output=x.php", "--", "-page"}, .input = "-page", .output = "x.php"},
    {.args = {"-o", "-"}},
    {.args = {"-o", "./-"}, .output = "./-"},
    {.args = {"--", "--help"}, .input = "--help"},
    {.args = {"--exact", "--help", "--bogus"}, .action = Options::Action::Help, .exact = true},
    {.args = {"-h"}, .action = Options::Action::Help},
    {.args = {"--version", "a", "b"}, .action = Options::Action::Version},
};

TEST(ParseOptions, AcceptedCommandLinesGiveTheirOptions) {
    for (const Accepted& c : kAccepted) {
        const std::string line = Shown(c.args);
        const auto parsed = Parse(c.args);
        // A refused row stops the whole test, since the next line takes the options out.
        ASSERT_TRUE(parsed) << line << " gave: " << parsed.error().error.message.toStdString();
        const Options& o = *parsed;
        EXPECT_EQ(o.action, c.action) << line;
        EXPECT_EQ(o.form->plainName, c.form) << line;
        EXPECT_EQ(o.formChosen, c.formChosen) << line;
        EXPECT_EQ(o.style == nullptr ? "" : o.style->name, c.style) << line;
        EXPECT_EQ(o.exact, c.exact) << line;
        EXPECT_EQ(o.reverse, c.reverse) << line;
        EXPECT_EQ(o.input, c.input) << line;
        EXPECT_EQ(o.output, c.output) << line;
    }
}

// Each refusal is a usage error, shown with the usage and exiting with status 2, its message
// naming what was wrong.
struct Refused {
    std::vector<const char*> args;
    // Only the start of the message, so the unknown style's row can end at the open bracket and
    // leave the text after it free to change.
    std::string_view error;
};

// Repeating a choice is refused even with the same value, as with echo twice. A style without a
// form is judged against javascript, the default form.
const Refused kRefused[] = {
    {{"--exact=yes"}, "unknown option --exact"},
    {{"--kind", "2", "--kind", "3"}, "the script form may be chosen only once (--kind or --form)"},
    {{"--style", "echo", "--style", "echo", "--form", "php"}, "the style may be chosen only once"},
    {{"--style", "echo"}, "unknown style \"echo\" for javascript ("},
    {{"--reverse", "--exact"}, "--exact has no meaning with --reverse"},
    {{"--reverse", "--style", "echo", "--form", "php"}, "--style has no meaning with --reverse"},
    {{"-o", "a", "--output=b"}, "only one output may be given"},
    {{"-o=x"}, "-o=x would write a file named \"=x\": write -o x or --output=x"},
    {{"--", "a", "b"}, "only one input file may be given"},
    {{"--form"}, "--form needs a value"},
    {{"--encoding", "utf-8"}, "--encoding works only with --reverse"},
    {{"--reverse", "--encoding", "latin1"}, "unknown encoding \"latin1\" (UTF-8, GB18030 or "},
    {{"--reverse", "--encoding=gbk", "--encoding", "utf8"}, "the encoding may be given only once"},
};

TEST(ParseOptions, RefusalsAreUsageErrorsThatSayWhy) {
    for (const Refused& c : kRefused) {
        const auto parsed = Parse(c.args);
        ASSERT_FALSE(parsed) << Shown(c.args);
        const std::string message = parsed.error().error.message.toStdString();
        EXPECT_TRUE(message.starts_with(c.error)) << Shown(c.args) << " gave: " << message;
        EXPECT_EQ(parsed.error().status, kExitUsage) << Shown(c.args);
        EXPECT_TRUE(parsed.error().withUsage) << Shown(c.args);
    }
}

// The usage shows both command lines first and the exit statuses last, within 80 columns.
TEST(ParseOptions, UsageTextShowsTheCommandLinesAndExitStatuses) {
    const std::string_view usage = UsageText();
    EXPECT_TRUE(usage.starts_with("Usage: tarnwick-convert [--kind N | --form NAME]"));
    EXPECT_NE(usage.find("\n       tarnwick-convert --reverse "), std::string_view::npos);
    EXPECT_TRUE(usage.ends_with("2 on a usage error.\n"));
    // Each pass takes one line off the front: a line of 30 characters gives end 30, and 31 are
    // dropped with its line break.
    for (std::string_view rest = usage; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        // Without this stop a missing last line break would give npos, npos + 1 would wrap to 0,
        // and the loop would drop nothing and never end.
        ASSERT_NE(end, std::string_view::npos) << "the usage ends without a line break";
        EXPECT_LE(end, 80u) << rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
}

}  // namespace
}  // namespace tarnwick
