/*
 * Holds a fixed table of scripts in Php, Asp, VB.NET, Jsp, Perl and JavaScript, each paired with
 * the exact bytes its run must print, and hands the table out as a span. The rows do not depend on
 * each other, so one can be added or dropped anywhere. Line ends, byte order marks and missing
 * final line ends are part of the cases: a CRLF script and its LF twin may print different bytes,
 * so neither side of a row may be tidied alone.
 */
#include "support/reverse_fixtures.h"

namespace tarnwick {
namespace {

// Joins that many copies of the text; a count of zero or less gives an empty string. The long Php
// row calls it for the script and for the expected output: 300 assignments must print 300 pieces,
// so both counts have to change together.
std::string Repeated(std::string_view text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// Each row is the form, the script and what it prints. To check one by hand, follow the values: in
// the row that writes g and h, h starts as "a" and g copies it, h becomes "aab" and then "aabaab",
// and writing g and h gives "aaabaab". A C++ byte escape such as \xBF takes in the hex digits that
// follow it, so where the text goes on with a letter from a to f the literal is split in two. The
// strings are built from C literals, so a NUL in one would cut it short.
const Written kRealShapes[] = {
    // Text outside the tags is written as it stands; Php takes one line end after "?>".
    {"php", "<html>\n<?php\necho \"a\\n\";\n?>\n<footer>x</footer>\n",
     "<html>\na\n<footer>x</footer>\n"},
    {"php", "<p><?php echo 'x'; ?></p>\r\n", "<p>x</p>\r\n"},
    {"php", "<?= 'x' ?>\n<?= \"y\", \"z\"; ?>", "xyz"},
    {"php", "\n<?php\n?>\n\n<?php\n?>\nend", "\n\nend"},
    {"php", "<?php\necho \"a\\n\";\n?>\necho \"b\\n\";\n", "a\necho \"b\\n\";\n"},
    {"php", "<?php echo \"a\"; // ?> b", "a b"},
    {"php", "<?PHP\n# a comment\necho 'a';\n", "a"},
    {"php", "#!/usr/bin/php\n<?php echo 'x';", "x"},
    {"php", "\xEF\xBB\xBF<?php echo 'a';",
     "\xEF\xBB\xBF"
     "a"},
    // Heredocs and nowdocs, the marker's indentation taken off every line.
    {"php", "<?php\necho <<<'HTML'\n<p>$x \\n</p>\nHTML;\n", "<p>$x \\n</p>"},
    {"php", "<?php\necho <<<EOT\n  a\\tb \"q\" \\\"\n  EOT;\n", "a\tb \"q\" \\\""},
    {"php", "<?php\r\necho <<<HTML\r\nx\r\ny\r\nHTML;\r\n", "x\r\ny"},
    {"php", "<?php\necho <<<\"A\"\nA . 'b';", "b"},
    {"php", "<?php\necho 'a\nb' .\n  \"c\" . PHP_EOL;\n", "a\nbc\n"},
    {"asp", "<p>\n<% Response.Write \"a\" %></p>\n", "<p>\na</p>\n"},
    {"asp", "<%= \"x\" %>", "x"},
    {"asp", "<%\nresponse.write(\"a\")\nresponse.write \"b\"\n%>", "ab"},
    {"asp", "<%\nResponse.Write \"a\" & _\n  \"b\"\n%>", "ab"},
    {"asp", "<%\nResponse.Write \"a\" ' %> b", "a b"},
    {"jsp",
     "<%@ page language=\"java\"\n    contentType=\"text/html\" %><p>\n<%-- note --%><%= \"x\" "
     "%>\n",
     "<p>\nx\n"},
    {"jsp", "<% out.print(\"a\"\n  + \"b\"); %>", "ab"},
    {"jsp", "<p>a <\\% b</p><%-- x --%>", "<p>a <% b</p>"},
    {"vbnet", "<%@ Page Language=\"VB\" %><% Response.Write(\"a\") %>", "a"},
    // Perl's boilerplate writes nothing.
    {"perl",
     "#!/usr/bin/perl\nuse 5.004;\nuse CGI;\nuse warnings FATAL => 'all';\nbinmode STDOUT, "
     "':utf8';\n$| = 1;\nprint \"a\";\nexit 0;\n",
     "a"},
    {"perl", "print \"a\";\nexit;\nprint \"b\";\n", "a"},
    {"perl", "print \"a\";\n1;\n", "a"},
    {"perl", "print <<'END';\n$x @y \\n\nEND\n", "$x @y \\n\n"},
    {"perl", "print <<\"END\";\na\\tb\nEND\nprint \"c\";\n", "a\tb\nc"},
    {"perl", "print <<END . \"x\";\nline\nEND\n", "line\nx"},
    {"perl", "print <<~EOT;\n    a\n      b\n    EOT\n", "a\n  b\n"},
    // Perl drops one CR before each LF of a heredoc, its end marker's line included.
    {"perl", "print <<END;\r\nx\r\nEND\r\n", "x\n"},
    {"perl", "print <<'HTML';\r\na\r\r\nb\rc\r\nHTML\r\n", "a\r\nb\rc\n"},
    {"perl", "print <<A, <<B;\na\nA\nb\nB\nprint \"c\";", "a\nb\nc"},
    {"perl", "#!/usr/bin/perl -wl\nprint \"a\";\nprint \"b\";\n", "a\nb\n"},
    {"perl", "print \"a\" .\n  \"b\";\n", "ab"},
    {"perl", "print \"a\nb\";", "a\nb"},
    {"perl", "print STDOUT \"x\";", "x"},
    {"perl", "=pod\n\nx\n\n=cut\nprint \"a\";\n__END__\nprint $x;\n", "a"},
    {"perl", "\xEF\xBB\xBFprint \"a\";", "a"},
    {"perl", "my $html = <<'HTML';\n<p>\nHTML\nprint $html;\n", "<p>\n"},
    {"perl", "chomp(my $html = <<'HTML');\n<p>\nHTML\nprint $html;\n", "<p>"},
    {"perl", "my $h = \"a\";\n$h .= \"b\";\nprint $h, \"c\";\n", "abc"},
    {"javascript", "document.write(`a\nb`);", "a\nb"},
    {"javascript", "document.write(`a\r\nb\rc`);", "a\nb\nc"},
    {"javascript", "document.write('a\\\nb');", "ab"},
    {"javascript", "document.writeln(\n  \"a\" +\n  'b'\n);", "ab\n"},
    {"javascript", "document.write(\"a\")\ndocument.write(\"b\")", "ab"},
    {"javascript", "document.write(\"a\"); // c\u2028document.write(\"b\");", "ab"},
    {"javascript",
     "\xEF\xBB\xBF"
     "document.write(\"a\");",
     "a"},
    {"javascript", "var html = \"\";\nhtml += \"a\\n\";\nhtml += 'b';\ndocument.write(html);",
     "a\nb"},
    {"javascript", "const html = `\n<p>\n`;\ndocument.write(html);", "\n<p>\n"},
    {"javascript", "var html =\n    \"a\\n\" +\n    \"\";\ndocument.write(html);", "a\n"},
    {"javascript", "var a = 'x';\ndocument.write(a);\na += 'y';\ndocument.write(a);", "xxy"},
    // A variable read into another keeps the value it had there.
    {"javascript",
     "var t = 'x';\nvar h = '<p>' + t + '</p>';\nt = 'y';\nh += h;\ndocument.write(h + t);",
     "<p>x</p><p>x</p>y"},
    {"php", "<?php\n$t = 'x';\n$h = \"<p>$t</p>\";\n$t .= \"{$h}\";\necho $h, $t;",
     "<p>x</p>x<p>x</p>"},
    {"perl", "use strict;\nmy $t = \"x\\n\";\nmy $h = '<p>' . $t;\nchomp($t);\nprint $h . $t;",
     "<p>x\nx"},
    {"jsp", "<% String t = \"x\"; String h = \"<p>\" + t; t = h + t; out.print(h + t); %>",
     "<p>x<p>xx"},
    // A lexical in a Perl string, a heredoc and qq.
    {"perl",
     "use strict;\nmy $t = 'x';\nmy $h = \"<p>$t</p>\";\n$t = 'y';\nprint \"$h$t'\", <<\"E\", "
     "qq{[$t]};\n-$t:\nE\n",
     "<p>x</p>y'-y:\n[y]"},
    // "$h = $h . ..." adds to $h, however many times.
    {"php", "<?php\n$h = '';\n" + Repeated("$h = $h . \"<p>x</p>\\n\";\n", 300) + "echo $h;",
     Repeated("<p>x</p>\n", 300)},
    {"javascript",
     "var h = 'a';\nvar g = h;\nh = h + g + 'b';\nh = h\n  + h;\ndocument.write(g, h);", "aaabaab"},
    // Perl's trailing comma and heredoc markers, JavaScript's trailing comma and "-->" after a
    // block comment that holds a line end.
    {"perl", "print \"a\", \"b\",;\nprint(\"c\",);\nprint \"d\",", "abcd"},
    {"perl", "print << \"E\" . <<\\F;\na\\tb\nE\n$x\\n\nF\n", "a\tb\n$x\\n\n"},
    {"perl", "print <<~\t'E';\n  a\n  E\n", "a\n"},
    // Numbers, where nothing adds them.
    {"javascript",
     "var n = 5;\ndocument.write(n, 1, \"a\" + n + 1, 2 + \"b\" + 3, 9007199254740991);",
     "51a512b39007199254740991"},
    {"perl", "my $n = 5;\nprint $n . 1, 0, 18446744073709551615;", "51018446744073709551615"},
    {"jsp", "<% int i = 7; String s = i + \"a\" + i; out.println(i); %><%= s %><%= 2147483647 %>",
     "7\n7a72147483647"},
    {"javascript", "document.write('a',\n);\ndocument.write('b') /*\n*/ /* c */ --> d\n", "ab"},
};

}  // namespace

// The span views the static table, so nothing is copied and it stays valid while the program runs.
// The table's strings are built during static initialisation, so it must not be read from the
// static initialiser of another source file, which may run first.
std::span<const Written> RealShapes() {
    return kRealShapes;
}

}  // namespace tarnwick
