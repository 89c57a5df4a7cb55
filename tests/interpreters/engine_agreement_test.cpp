/*
 * Runs scripts in the programs they are written for and compares what comes out with what
 * ReverseText reads from their source. One parameterized test takes the cases of kCases one by one
 * through an interpreter or Tomcat. Two tests load the pages of their tables in Chromium in a
 * single batch and match runs to cases by index, and the last one has node parse script files that
 * the reverse must refuse. A missing engine skips a test instead of failing it; in the Chromium
 * tests the skip comes before the reverse is tried.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/script_forms.h"
#include "conversion/script_reverse.h"
#include "support/runtimes.h"
#include "support/script_runs.h"
#include "support/tomcat_server.h"

// The reverse against the real engines: a script it reads must print, run by php -n, perl or
// node, or served by the test run's Tomcat, exactly the bytes it gives; a script it refuses is
// named with its place. Each case says which of the two it expects, so that a wrong success and a
// false refusal both fail; where the reverse refuses a script as one that would not run, the
// engine must fail it too.
namespace tarnwick {
namespace {

// Refused checks the reverse alone, and the engine is not run. EngineFails asks for the refusal
// and for the engine's own failure: status 500 from Tomcat for a JSP page, an exit code other than
// 0 from the others. Read asks for success on both sides and equal bytes.
enum class Expect { Read, Refused, EngineFails };

struct EngineCase {
    // Picks the reader in ReverseText as well as the engine: jsp goes to Tomcat, the other names
    // to RunScript.
    const char* form;
    std::string script;
    Expect expect;
    const char* why;
};

// GoogleTest calls this to print a case. PrintToString escapes line ends and control characters,
// so a script that turns on a CR or a form feed can be told from its neighbour in the output.
void PrintTo(const EngineCase& c, std::ostream* os) {
    *os << c.form << " (" << c.why << "): " << testing::PrintToString(c.script);
}

// A doubled backslash reaches the script as an escape of its own language, a single one puts the
// byte itself there. The expected output is not written down, as it comes from the engine. In the
// third case no statement ends before the plus sign, so x is ab. Perl takes the decimals of a
// version number in threes: 5.12 asks for 5.120.0 and fails, while 5.012 is 5.12.0 and turns
// strict on, after which the undeclared $x does not compile.
const EngineCase kCases[] = {
    // Read as the engine reads them.
    {"javascript", "document.write('<script src=\"a.js\"></script>');", Expect::Read,
     "no script element around it"},
    {"javascript", "var x = \"a\"\ndocument.write(x)\n", Expect::Read, "a line end ends it"},
    {"javascript", "var x = \"a\"\n+ \"b\"\ndocument.write(x)", Expect::Read,
     "an operator goes on"},
    {"javascript", "document.write(\"\\u{00000000041}\", \"\\u{0}\")", Expect::Read,
     "leading zeros"},
    {"javascript",
     "document.write(" + std::string(200, '(') + "\"a\"" + std::string(200, ')') + ")",
     Expect::Read, "deep but not too deep"},
    {"php", "<?\necho \"hi\\n\";\n?>", Expect::Read, "a short open tag"},
    {"php", "#!x\rA\nB<?php echo \"c\";", Expect::Read, "a shebang line ends at LF only"},
    {"php", "#!x\r<?php echo 1; ?>\r", Expect::Read, "so a CR line end leaves none"},
    {"php", "<?php\necho <<<'HTML'\nHTML\xc3\xa9\nx\nHTML;\n", Expect::Read,
     "a marker then a byte of a longer name"},
    {"php", "<?php\necho \"\\u{00000041}\";", Expect::Read, "leading zeros"},
    {"perl", "print q$Id: x $;\nprint q{a}, q(b\\)c), qq|d\\n|, q <e>, q!\\!\\\\!;", Expect::Read,
     "quote-like operators"},
    {"perl", "print \"<p>\r\n</p>\", '\r\n', \"a\rb\";", Expect::Read, "CR LF read as LF"},
    {"perl", "print <<END;\r\nx\r\nEND\r\n", Expect::Read, "a CR LF heredoc"},
    {"perl", "print \"a\";\n=cut\nprint \"b\";\n", Expect::Read, "=cut opens POD"},
    {"perl", "print \"a\";\n=pod\n\n=cut\nprint \"b\";\n", Expect::Read, "POD closed"},
    {"perl", "#!/usr/bin/perl -- -l\nprint \"a\";", Expect::Read, "-- ends the switches"},
    // use VERSION from 5.11 on turns strict on, unless a strict pragma of its own says otherwise.
    {"perl", "use v5.12;\n$x = \"b\";\nprint \"a\";", Expect::EngineFails, "v5.12 is strict"},
    {"perl", "use 5.012;\n$x = \"b\";\nprint \"a\";", Expect::EngineFails, "so is 5.012"},
    {"perl", "use 5.12.0;\n$x = \"b\";\nprint \"a\";", Expect::EngineFails, "and 5.12.0"},
    {"perl", "use\nv5.36 ;\n$x = \"b\";\nprint \"a\";", Expect::EngineFails, "and v5.36"},
    {"perl", "use v5.12;\nno strict \"refs\";\n$x = \"b\";\nprint \"a\";", Expect::EngineFails,
     "refs only"},
    {"perl", "use strict \"refs\";\nuse v5.12;\n$x = \"b\";\nprint \"a\";", Expect::EngineFails,
     "vars not named before"},
    {"perl", "use 5.12;\nprint \"a\";", Expect::EngineFails, "5.12 asks for 5.120.0"},
    {"perl", "use 6;\nprint \"a\";", Expect::EngineFails, "no perl 6"},
    {"perl", "use v5.10;\n$x = \"b\";\nprint \"a\";", Expect::Read, "v5.10 is not strict"},
    {"perl", "use 5.004;\nuse 5;\n$x = \"b\";\nprint \"a\";", Expect::Read, "nor are older"},
    {"perl", "no strict;\nuse v5.12;\n$x = \"b\";\nprint \"a\";", Expect::Read,
     "no strict before it holds"},
    {"perl", "use v5.12;\nno strict \"vars\";\n$x = \"b\";\nprint \"a\";", Expect::Read,
     "and after it"},
    {"perl", "use v5.12;\nmy $x = \"b\";\nprint \"a\", $x;", Expect::Read, "declared"},
    // Fatal warnings make what perl warns about at compile time an error.
    {"perl", "use warnings FATAL => \"all\";\nprint \"a\\qb\";", Expect::EngineFails,
     "an unknown escape"},
    {"perl", "use warnings FATAL => \"all\";\nprint \"a\\xzb\";", Expect::EngineFails,
     "\\x ended early"},
    {"perl", "use warnings FATAL => 'all';\nprint \"a\\x4 b\";", Expect::EngineFails,
     "after one digit"},
    {"perl", "use warnings qw(FATAL all);\nprint \"a\\8b\";", Expect::EngineFails, "\\8"},
    {"perl", "use warnings 'FATAL';\nprint \"a\\18b\";", Expect::EngineFails,
     "an octal escape ended by 8"},
    {"perl", "use warnings FATAL => \"misc\";\nprint <<EOF;\na\\qb\nEOF\n", Expect::EngineFails,
     "in a heredoc"},
    {"perl", "use warnings FATAL => \"all\";\nprint qq(a\\x{4g}b);", Expect::EngineFails, "braced"},
    {"perl", "use warnings FATAL => \"all\";\nmy $x = \"a\";\nmy $x = \"b\";\nprint $x;",
     Expect::EngineFails, "declared again"},
    {"perl", "use warnings FATAL => \"all\";\nour $x = \"a\";\nour $x = \"b\";\nprint $x;",
     Expect::EngineFails, "our again"},
    {"perl",
     "use strict;\nuse warnings FATAL => 'all';\nmy $x = "
     "\"a\\x41\\x{ff}\\x{}\\0018\\377\\_\\%\\$\\@\";\n"
     "$x .= \"\\\\q\\e\\x4\";\nprint $x, \"\\n\";",
     Expect::Read, "escapes perl takes quietly"},
    {"perl", "use warnings NONFATAL => \"all\";\nprint \"a\\qb\";", Expect::Read, "not fatal"},
    {"perl", "use warnings;\nprint \"a\\qb\";", Expect::Read, "a warning only"},
    {"perl", "print \"a\\qb\";\nuse warnings FATAL => \"all\";", Expect::Read, "before the pragma"},
    {"perl", "#!/usr/bin/perl -wl\nprint \"a\";", Expect::Read, "-l"},
    {"perl", "use strict;\nmy $x = \"a\";\n$x .= \"b\";\nprint $x;", Expect::Read,
     "declared under strict"},
    {"perl", "binmode STDOUT, ':utf8';\nprint \"ab\";", Expect::Read, "ASCII through :utf8"},
    {"perl", "binmode(STDOUT, \":raw\");\nprint \"\\xe9\";", Expect::Read, "a raw layer"},
    {"perl", "use utf8;\nprint \"ab\";", Expect::Read, "use utf8 on ASCII"},
    {"perl", "print \"\\x{00000041}\";", Expect::Read, "leading zeros"},
    {"jsp", "<%-- c --%>\n<%@ page trimDirectiveWhitespaces=\"true\" %>\n<p>x</p>\n", Expect::Read,
     "trimmed before the directive too"},
    {"jsp",
     "<%@ page trimDirectiveWhitespaces = \"TRUE\" %>\n  <p>x</p>  \n<% out.print(\"a\"); %>  \n "
     "\n<b>y\n",
     Expect::Read, "trimmed pieces of white space"},
    {"jsp", "<%@page trimDirectiveWhitespaces='true'%>\n <\\% \n", Expect::Read,
     "<\\% cuts no piece"},
    {"jsp",
     "<%@ page trimDirectiveWhitespaces=\"true\" %><html>\r\n<% out.print(\"a\"); %>\r\n</html>",
     Expect::Read, "the line end before a tag"},
    {"jsp", "<% out.print(\"\\u005c\\u005c\\u005c\\u0022\"); %>", Expect::Read,
     "unicode escapes of an escape"},
    {"jsp", "<%@ page session=\"false\" buffer=\"8kb\" %><% String s = \"a\"; out.print(s); %>",
     Expect::Read, "a declared variable"},
    {"php",
     "<?php $t = \"x\"; $t .= \"y\";\necho \"<b>$t</b>{$t}\\{$t}$$t $t-> $t?-\";\n$t = \"z\";\n"
     "echo \"[$t]\", <<<E\n  $t\\\\{$t}\n  E;\n",
     Expect::Read, "a variable in strings, reassigned"},
    {"php", "<?php $t = \"x\"; ?>\n<p><?= \"$t\" ?></p>", Expect::Read, "in an echo tag"},
    {"javascript",
     ";(function () {\n  var html = '<b>'\n  html += 'x</b>'\n  document.write(html)\n}())\n"
     "!function(){ document.write('c'); }();\n(() => { let h = 'd'; document.write(h) })();\n"
     "(function(){ const h = 'e'; document.write(h); })();",
     Expect::Read, "functions called where they stand"},
    {"javascript",
     "// c\n'use strict';\ndocument.write('a\\0b', `c`);\n(function () {\n  \"use strict\"\n  "
     "var h = '<b>';\n  h += 'x</b>';\n  document.write(h);\n})();",
     Expect::Read, "strict code"},
    {"javascript",
     "document.write(\"a\")\ndocument.write(\"b\");\n(function(){ document.write(\"c\"); })();",
     Expect::Read, "a semicolon in a print read by its bytes ends it too"},
    {"javascript", "(function () { 'use strict'; })();\nx = 'a'; document.write(x, '\\101');",
     Expect::Read, "strict in its function only"},
    {"javascript",
     "var h = 'a';\n(function(){ var h = 'b'; document.write(h); })();\ndocument.write(h);",
     Expect::Read, "a scope of its own"},
    {"perl", "my $v = <<A; $v .= <<B; print $v;\na\nA\nb\nB\nprint \"z\";\n", Expect::Read,
     "two heredoc assignments on a line"},
    {"perl", "my $v = <<A;\na\nA\n$v .= <<B; $v .= <<C; print <<D, $v;\nb\nB\nc\nC\nd\nD\n",
     Expect::Read, "three heredocs after one"},
    {"jsp", "${\"<h1>x</h1>\"}|${'a'}|${ \"b\" }|${\r\n\"a\\\"b\\\\c\\'d\"\t}|${'\\\"\\''}${\"\"}",
     Expect::Read, "string literals of the expression language"},
    {"jsp", "${\"a}b\"}${\"%>\"}${\"${x}#{y}\"}${\"a\nb\"}", Expect::Read,
     "what the literal holds"},
    {"jsp", "\\$x|\\#x|\\#{\"a\"}|\\\\${\"a\"}|\\$", Expect::Read, "quoted expression markers"},
    {"jsp",
     "<%@ page trimDirectiveWhitespaces=\"true\" %>\n<p>\n${\"a\"}\n</p>\n  ${\"b\"}  \n${\"c\"}",
     Expect::Read, "an expression ends a piece of text"},
    {"jsp", "<%@ page pageEncoding=\"UTF-8\" %>${\"\xf0\x9f\x98\x80\"}\\$a\xf0\x9f\x98\x80",
     Expect::Read, "a literal is written whole"},
    {"jsp",
     "${\"a\"}|\\${\"b\"}|#{c}|\\#{d}|\\$x|${x.y}|<\\%<%@ page isELIgnored=\"TRUE\" %>\n  ${x}  \n",
     Expect::Read, "expressions ignored: text as it stands"},

    {"perl", "use English;\nmy $ORS = \"!\";\nprint \"a\", $ORS;", Expect::Read,
     "a lexical of an English name"},
    {"perl", "use English qw(-no_match_vars);\nprint \"a\";", Expect::Read,
     "English, no assignment"},
    {"javascript", "let history = \"<b>x</b>\";\nvar name = \"y\";\ndocument.write(history, name);",
     Expect::Read, "a writable or configurable global's name"},

    // Refused: the engine prints something else, or nothing, and the reverse cannot tell.
    {"javascript", "<script>\ndocument.write(\"</script>\");\n</script>", Expect::Refused,
     "ends the element"},
    {"javascript", "const html = \"a\";\nhtml += \"b\";\ndocument.write(html);", Expect::Refused,
     "a constant assigned"},
    {"javascript", "let x = \"a\";\nlet x = \"b\";\ndocument.write(x);", Expect::Refused,
     "declared twice"},
    {"javascript",
     "document.write(" + std::string(50000, '(') + "\"a\"" + std::string(50000, ')') + ")",
     Expect::Refused, "too deep"},
    {"javascript", "var undefined = \"<b>x</b>\";\ndocument.write(undefined);", Expect::Refused,
     "a non-writable global"},
    {"javascript", "NaN = \"x\";\ndocument.write(NaN);", Expect::Refused, "a non-writable global"},
    {"javascript", "const Infinity = \"x\";\ndocument.write(Infinity);", Expect::EngineFails,
     "a global that cannot be declared again"},
    {"perl", "use English;\n$ORS = \"!\";\nprint \"a\";", Expect::Refused, "$\\ by its name"},
    {"perl", "use English;\nour $OUTPUT_FIELD_SEPARATOR = \"-\";\nprint \"a\", \"b\";",
     Expect::Refused, "$, by its name"},
    {"perl", "$ORS = \"!\";\nuse English;\nprint \"a\";", Expect::Refused,
     "English is used before anything runs"},
    {"php", "<?php\necho\v\"a\";", Expect::Refused, "\\v in code"},
    {"php", "<?php\necho\f\"a\";", Expect::Refused, "\\f in code"},
    {"php", "<?xml version=\"1.0\"?>\n", Expect::Refused, "a short tag of no code"},
    {"perl", "binmode STDOUT, \":encoding(UTF-16LE)\";\nprint \"ab\";", Expect::Refused, "a layer"},
    {"perl", "binmode STDOUT, ':crlf';\nprint \"a\\n\";", Expect::Refused, "a layer"},
    {"perl", "binmode STDOUT, ':utf8';\nprint \"\\xe9\";", Expect::Refused, "not ASCII"},
    {"perl", "use utf8;\nprint \"caf\xc3\xa9\";", Expect::Refused, "characters"},
    {"perl", "use open qw(:std :utf8);\nprint \"caf\xc3\xa9\";", Expect::Refused, "layers"},
    {"perl", "use strict;\n$x = \"a\";\nprint $x;", Expect::Refused, "undeclared"},
    {"perl", "#!/usr/bin/perl -T\nprint \"a\";", Expect::Refused, "-T"},
    {"perl", "#!/usr/bin/perl -0 -l\nprint \"a\";", Expect::Refused, "-0"},
    {"perl", "#!/usr/bin/perl -CS\nprint \"a\";", Expect::Refused, "-C"},
    {"perl", "#!/bin/sh\nprint \"a\";", Expect::Refused, "another program"},
    {"perl", "print q(a(b)c);", Expect::Refused, "nested delimiters"},
    {"php", "<?php echo \"$u\";", Expect::Refused, "undefined: a warning"},
    {"php", "<?php $t = \"a\"; echo \"$t[0]\";", Expect::Refused, "an index"},
    {"php", "<?php $t = \"a\"; echo \"$t->x\";", Expect::Refused, "a property"},
    {"php", "<?php $t = \"a\"; echo \"{$t }\";", Expect::Refused, "more than a name in braces"},
    {"php", "<?php $t = \"a\"; echo \"${t}\";", Expect::Refused, "deprecated"},
    {"php", "<?php $this = \"a\"; echo $this;", Expect::Refused, "$this"},
    {"php", "<?php $GLOBALS = \"a\"; echo $GLOBALS;", Expect::Refused, "$GLOBALS"},
    {"javascript", "var h = 'a';\n(function(){ document.write(h); var h = 'b'; })();",
     Expect::Refused, "hoisted: undefined"},
    {"javascript", "var h = 'a';\n(function(){ h = 'b'; })();\ndocument.write(h);", Expect::Refused,
     "the enclosing scope's"},
    {"javascript", "document.write('a')\n(function(){})()", Expect::Refused,
     "calls what the line before gave"},
    {"javascript", "(function f(){ document.write('a'); })();", Expect::Refused, "named"},
    {"javascript", "'use strict';\ndocument.write('\\101');", Expect::Refused,
     "an octal escape in strict code"},
    {"javascript", "'use strict';\ndocument.write('\\8');", Expect::Refused, "\\8 in strict code"},
    {"javascript", "'use strict'\nx = 'a'; document.write(x);", Expect::Refused,
     "undeclared in strict code"},
    {"javascript", "'use strict'; var yield = 'a'; document.write(yield);", Expect::Refused,
     "a reserved word in strict code"},
    {"javascript", "'use strict'\n(function(){ document.write('a'); })();", Expect::Refused,
     "a call of the directive's string"},
    {"javascript", "document.write('a'); 'use strict';", Expect::Refused, "no directive there"},
    {"asp", "<p><% Option Explicit %>", Expect::Refused, "after text"},
    {"asp", "<% Response.Write \"a\"\nOption Explicit %>", Expect::Refused, "not first"},
    {"jsp", "${\"a\\nb\"}", Expect::EngineFails, "no \\n in the expression language"},
    {"jsp", "${\"a\\$b\"}", Expect::EngineFails, "nor \\$"},
    {"jsp", "#{\"a\"}", Expect::EngineFails, "a deferred expression in text"},
    {"jsp", "${\"a\" \"b\"}", Expect::EngineFails, "two literals"},
    {"jsp", "${x}", Expect::Refused, "a variable"},
    {"jsp", "${\"<%@ page trimDirectiveWhitespaces='true' %>\"}\n<b>", Expect::Refused,
     "a directive's look in a literal"},

    {"jsp", "<%@ page pageEncoding=\"UTF-8\" %>\\$\xf0\x9f\x98\x80", Expect::Refused,
     "three units written one at a time"},
    {"jsp", "<% out.print(); %>", Expect::Refused, "no such call"},
    {"jsp", "<% x = \"a\"; out.print(x); %>", Expect::Refused, "undeclared"},
    {"jsp", "<%@ include file=\"a.jspf\" %>", Expect::Refused, "an include"},
    {"jsp", "<%@ page trimDirectiveWhitespaces=\"yes\" %>x", Expect::EngineFails,
     "a value Jasper refuses"},
    {"jsp", "<% out.print(\"a\\sb\"); %>", Expect::EngineFails, "Java 15's escape"},
    {"jsp", "<%@ page pageEncoding=\"UTF-8\" %>a\xf0\x9f\x98\x80", Expect::Refused,
     "short text past U+FFFF, written a unit at a time"},
    {"jsp", "<%@ page pageEncoding=\"UTF-8\" %>ab\xf0\x9f\x98\x80<b>\xf0\x9f\x98\x80</b>",
     Expect::Read, "longer text past U+FFFF"},
    {"jsp", "<%@ page pageEncoding=\"UTF-8\" %>\n<%@ page pageEncoding=\"UTF-8\" %>\n<p>x</p>\n",
     Expect::EngineFails, "pageEncoding twice, even alike"},
    {"jsp", "<%@ page pageEncoding=\"UTF-8\" pageEncoding=\"UTF-8\" %>\n<p>x</p>\n",
     Expect::EngineFails, "an attribute twice in one directive"},
    {"jsp", "<%@ page session=\"true\" %><%@ page session=\"false\" %>x", Expect::EngineFails,
     "two values"},
    {"jsp", "<%@ page contentType=\"text/html\" %><%@ page contentType=\"text/plain\" %>x",
     Expect::EngineFails, "two content types"},
    {"jsp", "<%@ page session=\"maybe\" %>x", Expect::EngineFails, "not a boolean"},
    {"jsp", "<%@ page contentType=\"text/html; charset=no-such\" %>x", Expect::EngineFails,
     "a charset Java lacks"},
    {"jsp", "<%@ page pageEncoding=\"no-such\" %>x", Expect::EngineFails, "an encoding Java lacks"},
    {"jsp", "<%@ page pageEncoding=\" UTF-8\" %>x", Expect::EngineFails, "a space in the name"},
    {"jsp", "<%@ page buffer=\"8\" %>x", Expect::EngineFails, "a size without kb"},
    {"jsp", "<%@ page import=\"no.such.Thing\" %>x", Expect::EngineFails, "a class nobody has"},
    {"jsp", "<%@ page info=\"a\" %><%@ page info=\"a\" import=\"java.util.*\" %>x", Expect::Read,
     "the same value again"},
    {"jsp", "<%@ page import=\"java.util.*, java.io.*\" %><%@ page import=\"java.text.*\" %>x",
     Expect::Read, "imports add up"},
    {"jsp",
     "<%@ page pageEncoding=\"latin1\" contentType=\"text/html; charset=ISO8859_1\" %>x<% "
     "out.print(\"y\"); %>",
     Expect::Read, "Java's other names of ISO-8859-1"},
    {"jsp", "<%@ page pageEncoding=\"UTF8\" %>x", Expect::Read, "Java's other name of UTF-8"},
};

class EngineAgreementTest : public testing::TestWithParam<EngineCase> {};

// Reverses first, then runs the engine on the same string. A case expected to be refused is
// finished in the first branch; the others go on to a comparison of bytes.
TEST_P(EngineAgreementTest, ReadsWhatTheEnginePrintsOrRefuses) {
    const EngineCase& c = GetParam();
    const ReversedText reversed = ReverseText(c.script, FormNamed(c.form));
    if (c.expect != Expect::Read) {
        // Stops here when the reverse reads the script, because the next lines look into the
        // error. The text it read goes into the message to show what was wrongly accepted.
        ASSERT_TRUE(reversed.error) << "read as " << testing::PrintToString(reversed.text);
        // Lines and columns count from 1, so 0 would mean a refusal that names no place.
        EXPECT_GT(reversed.error->line, 0u);
        EXPECT_GT(reversed.error->column, 0u);
        // Where the engine does print, what it prints is not what a naive reading gives:
        // nothing to compare. Where it runs, it must not crash the reverse either.
        if (c.expect == Expect::EngineFails && std::string_view(c.form) == "jsp") {
            std::string why;
            const std::optional<TomcatServer> tomcat = TomcatServer::Running(why);
            if (!tomcat) {
                // GTEST_SKIP returns from the test, so the empty optional is not read below. A
                // failure noted above still counts as one.
                GTEST_SKIP() << why;
            }
            // A page that Jasper cannot translate or compile is answered with 500. Asking for that
            // number, and not just for something other than 200, keeps a page that was not found,
            // a 404, from passing as a failure of the script.
            EXPECT_EQ(tomcat->Serve(c.script).status, 500);
        } else if (c.expect == Expect::EngineFails) {
            const std::optional<RunResult> run = RunScript(c.form, c.script, "UTF-8");
            if (!run) {
                GTEST_SKIP() << "no interpreter for " << c.form;
            }
            EXPECT_NE(run->exitCode, 0) << run->out;
        }
        return;
    }
    // The message is put together only when the assertion fails, so the error is there when its
    // members are read.
    ASSERT_FALSE(reversed.error) << "refused line " << reversed.error->line << ", column "
                                 << reversed.error->column << ": " << reversed.error->excerpt;
    // As a string_view the form is compared by its characters; == on the bare pointer would
    // compare addresses.
    if (std::string_view(c.form) == "jsp") {
        std::string why;
        const std::optional<TomcatServer> tomcat = TomcatServer::Running(why);
        if (!tomcat) {
            GTEST_SKIP() << why;
        }
        const HttpResponse served = tomcat->Serve(c.script);
        // EXPECT and not ASSERT: after a wrong status the body is still compared, and the failure
        // shows what Tomcat answered.
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(testing::PrintToString(reversed.text), testing::PrintToString(served.body));
        return;
    }
    const std::optional<RunResult> run = RunScript(c.form, c.script, "UTF-8");
    if (!run) {
        GTEST_SKIP() << "no interpreter for " << c.form;
    }
    // A script can print all its text and still die afterwards; the bytes alone would not show it.
    EXPECT_EQ(run->exitCode, 0);
    // In the PHP case with the echo tag, both sides begin at the paragraph: PHP swallows the line
    // end right after a closing tag, and $t in the string gives x. In the fourth JavaScript case
    // the braces hold 41 and 0 in hexadecimal, so the output is the letter A and a zero byte.
    EXPECT_EQ(testing::PrintToString(reversed.text), testing::PrintToString(run->out));
}

// Every case becomes a test of its own, so one that fails or is skipped leaves the others running.
INSTANTIATE_TEST_SUITE_P(Cases, EngineAgreementTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EngineCase>& info) {
                             // The index makes the name unique, which GoogleTest requires, and the
                             // form lets a filter pick one engine: the first case is javascript0,
                             // the first PHP case php5. A case put in the middle renumbers the
                             // ones after it.
                             return std::string(info.param.form) + std::to_string(info.index);
                         });

// What only a browser shows: the window's own names, and where the HTML tokenizer ends a script
// element. Each script stands in a script element of its own page. One the reverse reads must
// write what Chromium's document.write received; one it refuses must be one where Chromium
// writes something else than its literals say (naive), or fails.
struct BrowserCase {
    // Stands without its script element; the test puts it in one and adds a line end on each side.
    std::string script;
    const char* naive;  // nullptr for one the reverse reads
};

// With var or a plain assignment, a name the window already has goes to the window's property. top
// and closed cannot be written, so the assignment is dropped and document.write gets the window's
// value; onload takes no string and becomes null. let and const make a binding of their own, which
// works for history but not for top or document, whose properties cannot be redefined: there the
// script does not run at all. self, name and length are properties that take the new value.
const BrowserCase kBrowserCases[] = {
    {"var top = \"<b>x</b>\";\ndocument.write(top);", "<b>x</b>"},
    {"var window = \"<b>x</b>\";\ndocument.write(window);", "<b>x</b>"},
    {"var closed = \"<b>x</b>\";\ndocument.write(closed);", "<b>x</b>"},
    {"var history = \"<b>x</b>\";\ndocument.write(history);", "<b>x</b>"},
    {"var navigator = \"<b>x</b>\";\ndocument.write(navigator);", "<b>x</b>"},
    {"var frameElement = \"<b>x</b>\";\ndocument.write(frameElement);", "<b>x</b>"},
    {"onload = \"<b>x</b>\";\ndocument.write(onload);", "<b>x</b>"},
    {"var undefined = \"<b>x</b>\";\ndocument.write(undefined);", "<b>x</b>"},
    {"let top = \"<b>x</b>\";\ndocument.write(top);", "<b>x</b>"},
    {"const document = \"<b>x</b>\";\ndocument.write(document);", "<b>x</b>"},
    {"let history = \"<b>x</b>\";\ndocument.write(history);", nullptr},
    {"var self = \"<b>x</b>\";\nvar name = \"y\";\nvar length = \"z\";\n"
     "document.write(self, name, length);",
     nullptr},
    {"document.write(\"<!--<script>\");\ndocument.write(\"a\");", "<!--<script>a"},
    {"document.write(\"<!--\", \"<script>\");\n// -->\ndocument.write(\"a\");", nullptr},
    {"<!--\ndocument.write(\"<script>1<\\/script>\");\n//-->", nullptr},
    {"document.write(\"<!-->\");\ndocument.write(\"<script>1<\\/script>\");", nullptr},
};

TEST(EngineAgreement, ReadsWhatChromiumWritesOrRefuses) {
    // Kept in the order of kBrowserCases: the index is the one link between a case, its page and
    // its run.
    std::vector<BrowserPage> pages;
    for (const BrowserCase& c : kBrowserCases) {
        // The closing tag added here is what the cases with a comment opener turn on. In the text
        // of a script element, a comment opener followed by a script start tag makes the next
        // closing tag end only that inner script. Where no comment end follows, the outer element
        // therefore stays open and its code does not run. Where the comment is closed before the
        // final tag, the element ends as usual.
        pages.push_back({"<script>\n" + c.script + "\n</script>", "UTF-8"});
    }
    const std::optional<std::vector<RunResult>> runs = RunInChromium(pages);
    if (!runs) {
        GTEST_SKIP() << "no chromium";
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const BrowserCase& c = kBrowserCases[i];
        // Adds the script to each failure of this round, since a loop has no test name to tell the
        // cases apart.
        SCOPED_TRACE(c.script);
        // The reverse gets the page with its element, as Chromium did, so lines count from the
        // opening tag.
        const ReversedText reversed = ReverseText(pages[i].script, FormNamed("javascript"));
        // at throws when there are fewer runs than pages, where a plain index would read past the
        // end.
        const RunResult& run = runs->at(i);
        if (c.naive != nullptr) {
            ASSERT_TRUE(reversed.error) << "read as " << testing::PrintToString(reversed.text);
            EXPECT_GT(reversed.error->column, 0u);
            // Fails only if Chromium ended cleanly and wrote just what the literals say, for then
            // the reverse refused a script it could have read. For top, anything but the bold x
            // will do, an error included.
            EXPECT_FALSE(run.exitCode == 0 && run.out == c.naive) << "Chromium wrote " << run.out;
            continue;
        }
        ASSERT_FALSE(reversed.error) << "refused line " << reversed.error->line << ", column "
                                     << reversed.error->column << ": " << reversed.error->excerpt;
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(testing::PrintToString(reversed.text), testing::PrintToString(run.out));
    }
}

// A page of script elements: a block is read only where Chromium runs its text as a classic
// script in its place, by its type (or language) and its other attributes; one that it runs
// otherwise, or not at all, is refused, and so is what stands outside the elements.
struct ElementCase {
    // Goes to the reverse and to Chromium as it stands, elements and all.
    std::string page;
    bool read;
    // Used only where read is false. The default fits the pages with a single print of a; where
    // text outside the element looks like a print too, it is ab or ba, in the order of the page.
    const char* naive = "a";  // what a reading of every block's literals gives
};

// A type that is given wins over language: vbscript with type text/ecmascript runs, JavaScript
// with type text/plain does not. An empty type means JavaScript, but one made of a space does not.
// White space around a type is dropped, around a language it counts. Of two attributes with the
// same name the first holds, so text/jscript before text/plain runs and text/plain before
// text/javascript does not. for and event matter only together: event alone is ignored, and the
// pair must name window and onload, with or without parentheses.
const ElementCase kElementCases[] = {
    {"<script language=\"JavaScript\">\n<!--\ndocument.writeln(\"a\");\n//-->\n</script>", true},
    {"<script>\ndocument.write(\"a\");\n</script>\n\n  <SCRIPT type=''>\ndocument.write(\"b\");\n"
     "</script>",
     true},
    {"<script language=\"\">\ndocument.write(\"a\");\n</script>", true},
    {"<script type=\" TEXT/JavaScript\t\">\ndocument.write(\"a\");\n</script>", true},
    {"<script type=application/x-javascript>\ndocument.write(\"a\");\n</script>", true},
    {"<script type=\"text/javascript1.5\" async defer>\ndocument.write(\"a\");\n</script>", true},
    {"<script language=\"livescript\" charset=\"utf-8\" id=\"x\">\ndocument.write(\"a\");\n"
     "</script>",
     true},
    {"<script language=\"vbscript\" type=\"text/ecmascript\">\ndocument.write(\"a\");\n</script>",
     true},
    {"<script type=\"text/jscript\" type=\"text/plain\">\ndocument.write(\"a\");\n</script>", true},
    {"<script event=\"onload\" for=\" Window\">\ndocument.write(\"a\");\n</script>", true},
    {"<script for=\"window\" event=\"onload()\">\ndocument.write(\"a\");\n</script>", true},
    {"<script event=\"onclick\">\ndocument.write(\"a\");\n</script>", true},
    {"<script for=\"x\" event=\"onload\">\ndocument.write(\"a\");\n</script>", false},
    {"<script for=\"window\" event=\"onclick\">\ndocument.write(\"a\");\n</script>", false},
    {"<script type=\"text/template\">\ndocument.write(\"a\");\n</script>", false},
    {"<script type=\"application/json\">\ndocument.write(\"a\");\n</script>", false},
    {"<script type=\"text/plain\" type=\"text/javascript\">\ndocument.write(\"a\");\n</script>",
     false},
    {"<script language=\"vbscript\">\ndocument.write(\"a\");\n</script>", false},
    {"<script language=\"javascript1.6\">\ndocument.write(\"a\");\n</script>", false},
    {"<script language=\"javascript \">\ndocument.write(\"a\");\n</script>", false},
    {"<script language=\"JavaScript\" type=\"text/plain\">\ndocument.write(\"a\");\n</script>",
     false},
    {"<script type=\" \">\ndocument.write(\"a\");\n</script>", false},
    {"<script type=\"text/javascript; charset=utf-8\">\ndocument.write(\"a\");\n</script>", false},
    {"<script type=\"module\">\ndocument.write(\"a\");\n</script>", false},
    {"<script nomodule>\ndocument.write(\"a\");\n</script>", false},
    {"<script src=\"no-such.js\">\ndocument.write(\"a\");\n</script>", false},
    {"<script>\ndocument.write(\"a\");\n</script>\ndocument.write(\"b\");", false, "ab"},
    {"document.write(\"b\");\n<script>\ndocument.write(\"a\");\n</script>", false, "ba"},
    {"document.write(\"a\");\n</script>", false},
};

// Unlike the test above it wraps nothing, since the elements themselves are the subject. The rules
// for their attributes are thus checked against the browser and not against a second copy of them.
TEST(EngineAgreement, ReadsAScriptElementOnlyWhereChromiumRunsIt) {
    std::vector<BrowserPage> pages;
    for (const ElementCase& c : kElementCases) {
        pages.push_back({c.page, "UTF-8"});
    }
    const std::optional<std::vector<RunResult>> runs = RunInChromium(pages);
    if (!runs) {
        GTEST_SKIP() << "no chromium";
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const ElementCase& c = kElementCases[i];
        SCOPED_TRACE(c.page);
        // Called with the form alone, the reverse takes a page of script elements as javascript;
        // the last test names the source and expects a refusal for the same kind of text.
        const ReversedText reversed = ReverseText(c.page, FormNamed("javascript"));
        const RunResult& run = runs->at(i);
        if (!c.read) {
            ASSERT_TRUE(reversed.error) << "read as " << testing::PrintToString(reversed.text);
            EXPECT_GT(reversed.error->column, 0u);
            // What the literals say is not what Chromium writes.
            EXPECT_FALSE(run.exitCode == 0 && run.out == c.naive) << "Chromium wrote " << run.out;
            continue;
        }
        ASSERT_FALSE(reversed.error) << "refused line " << reversed.error->line << ", column "
                                     << reversed.error->column << ": " << reversed.error->excerpt;
        EXPECT_EQ(run.exitCode, 0) << run.out;
        // The output of several elements is joined without what stands between them: the page
        // whose second element has an empty type writes ab, though a blank line and two spaces
        // separate the blocks. The writeln case ends in a line feed, which both sides must have.
        EXPECT_EQ(testing::PrintToString(reversed.text), testing::PrintToString(run.out));
    }
}

// A .js file is JavaScript of its own: a script element's tag in it is a syntax error to node,
// and the reverse refuses it there, where it stands.
TEST(EngineAgreement, AScriptFileOfItsOwnHoldsNoScriptElementLines) {
    struct FileCase {
        std::string script;
        std::size_t line;
        // The tag starts its line in each case but the one with a byte-order mark, whose three
        // bytes count as one column: the tag is then in column 2.
        std::size_t column = 1;
    };
    const FileCase cases[] = {
        {"document.write(\"a\");\n</script>\n", 2},
        {"document.write(\"a\");\n</script>\ndocument.write(\"b\");\n", 2},
        {"document.write(\"a\");\n<script>\n", 2},
        {"<script type=\"text/javascript\">\ndocument.writeln(\"<p>x</p>\");\n</script>\n", 1},
        {"\xef\xbb\xbf<script language=\"JavaScript\">\n<!--\ndocument.writeln(\"a\");\n//-->\n"
         "</script>\n",
         1, 2},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.script);
        // The source is given here, as a file named for its form. The element of the last case is
        // one that the table above expects to be read in a page; in such a file it has to be
        // refused.
        const ReversedText reversed =
            ReverseText(c.script, FormNamed("javascript"), LineEncoding::Utf8, nullptr,
                        ReverseMode::Page, ScriptSource::NamedForItsForm);
        ASSERT_TRUE(reversed.error) << "read as " << testing::PrintToString(reversed.text);
        // The kind is checked so that a refusal for some other reason, such as code the reverse
        // cannot follow, does not pass.
        EXPECT_EQ(reversed.error->kind, RefusalKind::MarkupInProgram);
        EXPECT_EQ(reversed.error->line, c.line);
        EXPECT_EQ(reversed.error->column, c.column);
        if (!HasProgram("node")) {
            GTEST_SKIP() << "no node";
        }
        // As a browser or node loads the file: parsed whole before it runs.
        const Workspace folder;
        // node --check parses without running, so it does not matter that node has no document
        // object. Node writes its complaint to the error stream, and 2>&1 brings it into out.
        const RunResult checked =
            RunCommand("node --check " + Quoted(folder.Write("page.js", c.script)) + " 2>&1");
        EXPECT_NE(checked.exitCode, 0) << checked.out;
        // A code other than 0 could also come from a file node cannot open; the word shows that it
        // was the parsing that failed.
        EXPECT_NE(checked.out.find("SyntaxError"), std::string::npos) << checked.out;
    }
}

}  // namespace
}  // namespace tarnwick
