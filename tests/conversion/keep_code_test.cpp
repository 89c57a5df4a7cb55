#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>

#include "conversion/script_reverse.h"

namespace tarnwick {
namespace {

struct Kept {
    std::string_view form;
    std::string script;
    std::string tmpl;  // the template that --keep-code gives
};

void PrintTo(const Kept& kept, std::ostream* out) {
    *out << kept.form << ": " << testing::PrintToString(kept.script);
}

// One construct a row: what stays code, what becomes text, and the tags in between.
const Kept kKept[] = {
    // Php: echo and print, lists, joins, interpolation, blocks, the closing tag's line end.
    {"php", "<?php\necho \"<p>Hello, \" . $name . \"</p>\\n\";\n", "<p>Hello, <?= $name ?></p>\n"},
    {"php", "<?php echo 'a', $b, \"c\\n\"; ?>", "a<?= $b ?>c\n"},
    {"php", "<?php\n$name = 'x';\necho \"<b>$name</b>\";\n",
     "<?php $name = 'x';\n?><b><?= $name ?></b>"},
    {"php", "<?php echo \"<i>{$user->name}</i>\"; ?>", "<i><?= $user->name ?></i>"},
    {"php", "<?php echo \"<i>$a[0]</i>\"; ?>", "<?= \"<i>$a[0]</i>\" ?>"},
    {"php", "<?php\nforeach ($items as $i) {\n    echo \"<li>\" . $i . \"</li>\\n\";\n}\n",
     "<?php foreach ($items as $i) {\n    ?><li><?= $i ?></li>\n<?php }\n?>\n"},
    {"php", "<?php if ($x): ?>\n<b>yes</b>\n<?php endif; ?>\n",
     "<?php if ($x): ?>\n<b>yes</b>\n<?php endif; ?>\n"},
    {"php", "<?php function row($c) { echo \"<td>\" . $c . \"</td>\"; } row(1); ?>",
     "<?php function row($c) { ?><td><?= $c ?></td><?php } row(1); ?>"},
    // A line break right after a closing tag would be lost: one more is written.
    {"php", "<?php echo $a; echo \"\\nb\"; ?>", "<?= $a ?>\n\nb"},
    // The closing tag took the line end after it; the template's does too.
    {"php", "<html>\n<?php echo date('Y'); ?>\n</html>\n", "<html>\n<?= date('Y') ?></html>\n"},
    // Operators that bind more loosely than the join keep the statement whole.
    {"php", "<?php echo \"a\" . $x ?: \"b\"; ?>", "<?php echo \"a\" . $x ?: \"b\"; ?>"},
    {"php", "<?php echo \"n: \" . $n + 1; ?>", "n: <?= $n + 1 ?>"},
    {"php", "<?php echo \"v\" . 1.5; ?>", "v<?= 1.5 ?>"},
    {"php", "<?php echo ('a' . $b); // done\n?>", "a<?= $b ?><?php // done\n?>"},
    {"php", "<?php echo <<<EOT\n<p>x</p>\nEOT;\n?>", "<p>x</p>"},
    {"php", "<?php $s = <<<EOT\n<p>$x</p>\nEOT;\necho $s; ?>",
     "<?php $s = <<<EOT\n<p>$x</p>\nEOT;\n?><?= $s ?>"},
    {"php", "<?php echo \"// not a comment; {\"; ?>", "// not a comment; {"},
    // Text that a template would read as a tag is written by an echo.
    {"php", "<?php echo \"<?xml version='1.0'?>\" . $x; ?>",
     "<?= \"<\" ?>?xml version='1.0'?><?= $x ?>"},
    {"php", "<?= \"a\" . $b ?>\n<p>", "a<?= $b ?><p>"},
    {"php", "<?= $a ? 'x' : 'y' ?>\n", "<?= $a ? 'x' : 'y' ?>\n"},
    // Asp and VB.NET: Response.Write with and without parentheses, & joins, + adds.
    {"asp", "<%\nResponse.Write \"<p>\" & name & \"</p>\" & vbCrLf\n%>", "<p><%= name %></p>\r\n"},
    {"asp", "<% Response.Write(\"a\" & x) : Response.Write \"b\" %>", "a<%= x %>b"},
    {"asp", "<%\nFor i = 1 To 3\nResponse.Write \"<li>\" & i\nNext\n%>",
     "<% For i = 1 To 3\n%><li><%= i %><% Next\n%>"},
    {"asp", "<% Response.Write \"n\" & x + 1 %>", "n<%= x + 1 %>"},
    {"asp", "<% Response.Write \"a\" & (x = 1) %>", "a<%= (x = 1) %>"},
    // A call among the pieces may print before the whole is printed: it stays code.
    {"php", "<?php function f(){echo \"X\";return \"a\";} echo \"<b>\".f().\"</b>\"; ?>",
     "<?php function f(){ ?>X<?php return \"a\";} echo \"<b>\".f().\"</b>\"; ?>"},
    {"php", "<?php echo \"<li>{$x->f()}</li>\"; ?>", "<?php echo \"<li>{$x->f()}</li>\"; ?>"},
    {"php", "<?php echo \"<b>\", f(), \"</b>\"; ?>", "<b><?= f() ?></b>"},
    {"jsp", "<% out.print(\"<b>\" + f(out) + \"</b>\"); %>",
     "<% out.print(\"<b>\" + f(out) + \"</b>\"); %>"},
    {"asp", "<% Response.Write \"<b>\" & F(x) & \"</b>\" %>",
     "<% Response.Write \"<b>\" & F(x) & \"</b>\" %>"},
    {"asp",
     "<% Function Name\nResponse.Write \"X\"\nName = \"a\"\nEnd Function\n"
     "Response.Write \"<b>\" & name & \"</b>\" %>",
     "<% Function Name\n%>X<% Name = \"a\"\nEnd Function\n"
     "Response.Write \"<b>\" & name & \"</b>\" %>"},
    {"asp", "<!--#include file=\"f.inc\"-->\n<% Response.Write \"<b>\" & x & \"</b>\" %>",
     "<!--#include file=\"f.inc\"-->\n<% Response.Write \"<b>\" & x & \"</b>\" %>"},
    {"asp", "<% Response.Write \"a\" & x = 1 %>", "<% Response.Write \"a\" & x = 1 %>"},
    {"asp", "<%@ Language=VBScript %>\n<% ' a comment\nResponse.Write \"<%\" %>",
     "<%@ Language=VBScript %>\n<% ' a comment\n%><%= \"<\" %>%"},
    {"asp", "<!--#include file=\"top.inc\"-->\n<% Response.Write x %>",
     "<!--#include file=\"top.inc\"-->\n<%= x %>"},
    {"vbnet", "<%\nResponse.Write (\"<b>\" & name & \"</b>\")\n%>", "<b><%= name %></b>"},
    // Jsp: println writes a line break, + adds up to the first string.
    {"jsp", "<%! String name = \"n\"; %><%\nout.println(\"<p>\" + name + \"</p>\");\n%>",
     "<%! String name = \"n\"; %><p><%= name %></p>\n"},
    {"jsp", "<%! int a; int b; long c; %><% int d = c; out.print(a + b + \"=\" + c + d); %>",
     "<%! int a; int b; long c; %><% int d = c; %><%= a + b %>=<%= c %><%= d %>"},
    {"jsp", "<% out.print('c'); %>", "<%= 'c' %>"},
    {"jsp", "<% for (int i = 0; i < 3; i++) { out.print(\"<li>\" + i); } %>",
     "<% for (int i = 0; i < 3; i++) { %><li><%= i %><% } %>"},
    {"jsp", "<% out.write(c); out.write(\"x\"); %>", "<% out.write(c); %>x"},
    {"jsp", "<%@ page import=\"java.util.*\" %>\n<%! int n = 1; %>\n<p>${x}</p><% out.print(n); %>",
     "<%@ page import=\"java.util.*\" %>\n<%! int n = 1; %>\n<p>${x}</p><%= n %>"},
    {"jsp", "<%! char y; %><% out.print(\"<%= x %\\>\" + y); %>",
     "<%! char y; %><%= \"<\" %>%= x %><%= y %>"},
    // A tag of a declared library, an action's end tag: Jasper would parse them in the template.
    {"jsp",
     "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %><%! int y; %><% "
     "out.print(\"<t:a/></t:a>\" + "
     "y); %>",
     "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %><%! int y; %><%= \"<\" %>t:a/><%= \"<\" "
     "%>/t:a><%= y %>"},
    {"jsp", "<%! int y; %><% out.print(\"<u:a/></jsp:text>\" + y); %>",
     "<%! int y; %><u:a/><%= \"<\" %>/jsp:text><%= y %>"},
    // The page's own tags run in the script as in the template: they stay as they are, unless a
    // printed byte is what makes one.
    {"jsp",
     "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %>\n<t:a x=\"1\"/></t:a><% out.print(y); %>",
     "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %>\n<t:a x=\"1\"/></t:a><%= y %>"},
    {"jsp",
     "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %><% out.print(\"<\"); %>t:a/><% "
     "out.print(y); %>",
     "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %><%= \"<\" %>t:a/><%= y %>"},
    {"jsp", "<%-- note --%><% char q = '\"'; out.print(q); %>",
     "<%-- note --%><% char q = '\"'; %><%= q %>"},
};

class KeepCodeTest : public testing::TestWithParam<Kept> {};

TEST_P(KeepCodeTest, LiteralPrintsBecomeTextAndTheRestStaysCode) {
    const Kept& kept = GetParam();
    const ReversedText reversed = ReverseText(kept.script, FormNamed(kept.form), LineEncoding::Utf8,
                                              nullptr, ReverseMode::KeepCode);
    ASSERT_FALSE(reversed.error) << "line " << reversed.error->line << ", column "
                                 << reversed.error->column << ": " << reversed.error->excerpt;
    EXPECT_EQ(reversed.text, kept.tmpl);
}

INSTANTIATE_TEST_SUITE_P(Constructs, KeepCodeTest, testing::ValuesIn(kKept));

// A script that is itself a page's template (no literal print in it) keeps every byte.
TEST(KeepCode, ATemplateWithoutPrintsStaysAsItIs) {
    const std::string_view scripts[][2] = {
        {"php", "<ul>\n<?php foreach ($a as $x) { ?>\n  <li><?= $x ?></li>\n<?php } ?>\n</ul>\n"},
        {"jsp", "<ul>\n<% for (String x : a) { %>\n  <li><%= x %></li>\n<% } %>\n</ul>\n"},
    };
    for (const auto& [form, script] : scripts) {
        const ReversedText reversed = ReverseText(script, FormNamed(form), LineEncoding::Utf8,
                                                  nullptr, ReverseMode::KeepCode);
        ASSERT_FALSE(reversed.error) << script;
        EXPECT_EQ(reversed.text, script);
    }
}

// What cannot be read as code of the form is refused as the plain reverse refuses it.
TEST(KeepCode, BrokenScriptsAreRefusedAtTheirPlace) {
    const std::string_view scripts[][2] = {
        {"php", "<?php echo \"abc;\n"},
        {"php", "<?xml version=\"1.0\"?>"},
        {"jsp", "<% out.print(x);"},
        {"asp", "<% Response.Write \"a %>\" %>"},
        {"asp", "x<%@ Language=\"VBScript\" %>"},
        {"asp", "<%@ Language=\"VBScript\" %><%@ CodePage=65001 %>x"},
    };
    for (const auto& [form, script] : scripts) {
        const ReversedText reversed = ReverseText(script, FormNamed(form), LineEncoding::Utf8,
                                                  nullptr, ReverseMode::KeepCode);
        EXPECT_TRUE(reversed.error) << script;
    }
}

// Printed text that the server would read as its own in the template: a server script block, a
// runat="server" element or a prefixed control, whole or cut across literals. The same text
// near them, which the server leaves alone, is kept.
TEST(KeepCode, PrintedServerElementsAreRefusedAtTheirLiteral) {
    const std::tuple<std::string_view, std::string_view, std::size_t> refused[] = {
        {"asp", "<% Dim x : x = 1 : Response.Write \"<script runat=\"\"server\"\">x</script>\" %>",
         35},
        {"asp", "<% Response.Write \"<div ru\" & \"nat=server>\" %>", 31},
        {"vbnet", "<% Response.Write (\"<asp:Label ID=\"\"L\"\" Text=\"\"x\"\" />\") %>", 20},
        {"vbnet", "<% Response.Write (\"<as\" & \"p:Label />\") %>", 28},
        {"vbnet", "<% Response.Write (\"</uc:Menu>\") %>", 20},
        {"vbnet", "<% Response.Write (\"<span>aaaaaaaaaa\" & \":Label />\") %>", 41},
    };
    for (const auto& [form, script, column] : refused) {
        const ReversedText reversed = ReverseText(script, FormNamed(form), LineEncoding::Utf8,
                                                  nullptr, ReverseMode::KeepCode);
        ASSERT_TRUE(reversed.error) << script << " kept as " << reversed.text;
        EXPECT_EQ(reversed.error->kind, RefusalKind::NotModelled) << script;
        EXPECT_EQ(reversed.error->column, column) << script;
    }
    const std::string_view kept[][3] = {
        {"asp", "<% Response.Write \"Time\" & \": now\" %>", "Time: now"},
        {"asp", "<% Response.Write \"<a href=\"\"x:y\"\">\" %>", "<a href=\"x:y\">"},
        {"asp", "<% Response.Write \"a<%b\" %>", "a<%= \"<\" %>%b"},
    };
    for (const auto& [form, script, tmpl] : kept) {
        const ReversedText reversed = ReverseText(script, FormNamed(form), LineEncoding::Utf8,
                                                  nullptr, ReverseMode::KeepCode);
        ASSERT_FALSE(reversed.error) << script;
        EXPECT_EQ(reversed.text, tmpl);
    }
}

// Page text on either side of a block that writes nothing was apart in the script: side by side
// in the template, "<" and "%" would open a block that the script does not have.
TEST(KeepCode, TextAroundAnEmptyBlockDoesNotJoinIntoAMarker) {
    const std::string_view cases[][3] = {
        {"asp", "<<%%>%", "<<%= \"%\" %>"},
        {"vbnet", "<<% %>%", "<<%= \"%\" %>"},
        {"jsp", "<<%%>%", "<<%= \"%\" %>"},
        {"php", "<<?php ?>?php", "<<?= \"?\" ?>php"},
    };
    for (const auto& [form, script, tmpl] : cases) {
        const ReversedText page = ReverseText(script, FormNamed(form));
        const ReversedText kept = ReverseText(script, FormNamed(form), LineEncoding::Utf8, nullptr,
                                              ReverseMode::KeepCode);
        ASSERT_FALSE(page.error || kept.error) << script;
        EXPECT_EQ(kept.text, tmpl) << script;
        EXPECT_EQ(ReverseText(kept.text, FormNamed(form)).text, page.text) << script;
    }
}

// A script that is one long code block is handed on in pieces, and the pieces make the template
// that the whole gives.
TEST(KeepCode, ALongCodeBlockIsWrittenInPieces) {
    std::string script = "<?php\n";
    for (int i = 0; i < 40000; ++i) {
        script += "if ($x) {\n    echo \"<li>\" . $x . \"</li>\\n\";\n}\nf();\n";
    }
    script += "?>\n";
    std::string pieces;
    std::size_t largest = 0;
    const ScriptForm* form = FormNamed("php");
    const auto refused = ReverseScript(
        script, form, LineEncoding::Utf8, nullptr,
        [&](std::string& text, std::size_t) {
            largest = std::max(largest, text.size());
            pieces += text;
            text.clear();
        },
        ReverseMode::KeepCode);
    ASSERT_FALSE(refused);
    const ReversedText whole =
        ReverseText(script, form, LineEncoding::Utf8, nullptr, ReverseMode::KeepCode);
    ASSERT_FALSE(whole.error);
    EXPECT_EQ(pieces, whole.text);
    EXPECT_GT(whole.text.size(), std::size_t{1} << 20);
    EXPECT_LT(largest, std::size_t{1} << 18);
}

// A print works out all of its pieces before it writes any: where reading or printing a value
// may run the script's own code, which may print, a split template would write that code's
// output after the text before it. Such a print stays code as a whole; a value that runs nothing
// of the script's is split.
struct ValuePrint {
    std::string_view form;
    std::string_view declared;  // before the print
    std::string_view print;
    bool whole;  // the print stays code as it stands
};

void PrintTo(const ValuePrint& row, std::ostream* out) {
    *out << row.form << ": "
         << testing::PrintToString(std::string(row.declared) + std::string(row.print));
}

const ValuePrint kValuePrints[] = {
    // Php: an object's conversion, a property or an index read run code only where a class
    // declares them, here or in what the script includes or loads.
    {"php", "<?php $row = ['name' => 'Ann']; ?>",
     "<?php echo \"<td>\" . $row['name'] . \"</td>\"; ?>", false},
    {"php", "<?php $o = 1; ?>", "<?php echo \"<b>$o</b>\"; ?>", false},
    {"php", "<?php class O { function __toString() { echo 'X'; return 'a'; } } $o = new O; ?>",
     "<?php echo \"<b>\" . $o . \"</b>\"; ?>", true},
    {"php", "<?php class O { function __toString() { echo 'X'; return 'a'; } } $o = new O; ?>",
     "<?php echo \"<b>$o</b>\"; ?>", true},
    {"php", "<?php class O { function __toString() { echo 'X'; return 'a'; } } $o = new O; ?>",
     "<?= \"<b>\" . $o . \"</b>\" ?>", true},
    {"php", "<?php class G { function __GET($n) { echo 'X'; return 'p'; } } $g = new G; ?>",
     "<?php echo \"<b>{$g->p}</b>\"; ?>", true},
    {"php",
     "<?php class A extends ArrayObject {\n"
     "    function offsetGet($k): mixed { echo 'X'; return 'v'; }\n"
     "} $a = new A; ?>",
     "<?php echo \"<b>\" . $a['k'] . \"</b>\"; ?>", true},
    // A built-in class prints nothing; a word in a string or a comment declares nothing.
    {"php", "<?php $a = new ArrayObject(['k' => 'v']); // no offsetGet of ours\n?>",
     "<?php echo \"<b>\" . $a['k'] . \"</b>\"; ?>", false},
    {"php", "<?php // include\n?>", "<?php echo \"<b>require</b>\" . $x; ?>", false},
    {"php", "<?php require_once 'lib.php'; ?>", "<?php echo \"<b>\" . $row['name'] . \"</b>\"; ?>",
     true},
    {"php", "<?php class N { function __construct() { echo 'C'; } } ?>",
     "<?php echo \"<b>\" . new N . \"</b>\"; ?>", true},
    // echo's list writes each argument before the next is worked out.
    {"php", "<?php class O { function __toString() { echo 'X'; return 'a'; } } $o = new O; ?>",
     "<?php echo \"<b>\", $o, \"</b>\"; ?>", false},
    // Jsp: joining any object calls its toString; only a String or a number is known to print
    // plainly, by every declaration of its name in the page.
    {"jsp", "<% String s = \"x\"; int i = 1; %>", "<% out.print(\"<b>\" + s + i + \"</b>\"); %>",
     false},
    {"jsp", "<%! final Integer n = 1; %>", "<% out.print(\"<b>\" + n + \"</b>\"); %>", false},
    {"jsp", "<% Object w = new Object(); %>", "<% out.print(\"<b>\" + w + \"</b>\"); %>", true},
    {"jsp", "<% String[] w = {\"a\"}; %>", "<% out.print(\"<b>\" + w + \"</b>\"); %>", true},
    {"jsp", "<%! String v = \"\"; %><% { java.util.Date v = null; } %>",
     "<% out.print(\"<b>\" + v + \"</b>\"); %>", true},
    {"jsp", "", "<% out.print(\"<b>\" + request + \"</b>\"); %>", true},
    {"jsp", "<% String s = \"x\"; %>", "<% out.print(\"<b>\" + s.length() + \"</b>\"); %>", true},
    {"jsp", "<% String s = \"x\"; %>", "<%= \"<b>\" + s + \"</b>\" %>", false},
    // Asp and vb.net: a Property Get or a default member runs where it is named bare.
    {"asp", "<% x = 1 %>", "<% Response.Write \"<b>\" & x + 1 & \"</b>\" %>", false},
    {"asp",
     "<% Class C\nPublic Default Property Get V\nResponse.Write \"X\"\nV = \"a\"\nEnd Property\n"
     "End Class\nSet o = New C %>",
     "<% Response.Write \"<b>\" & o & \"</b>\" %>", true},
    {"asp",
     "<% Class C\nPublic Property Get Name\nResponse.Write \"X\"\nName = \"a\"\nEnd Property\n"
     "End Class\nSet o = New C %>",
     "<% Response.Write \"<b>\" & o.Name & \"</b>\" %>", true},
    {"asp", "<p>5\" tall, don't</p><!--#include file=\"a.inc\"-->",
     "<% Response.Write \"<b>\" & x & \"</b>\" %>", true},
    {"asp", "<% Response.Write \"Public Default Property Get\" ' Function x\n%>",
     "<% Response.Write \"<b>\" & x & \"</b>\" %>", false},
    {"vbnet", "", "<% Response.Write (\"<b>\" & name & \"</b>\") %>", false},
};

class ValuePrintTest : public testing::TestWithParam<ValuePrint> {};

TEST_P(ValuePrintTest, APrintWhoseValuesMayRunTheScriptsCodeStaysWhole) {
    const ValuePrint& row = GetParam();
    const std::string script = std::string(row.declared) + std::string(row.print);
    const ReversedText kept = ReverseText(script, FormNamed(row.form), LineEncoding::Utf8, nullptr,
                                          ReverseMode::KeepCode);
    ASSERT_FALSE(kept.error) << "line " << kept.error->line << ", column " << kept.error->column
                             << ": " << kept.error->excerpt;
    EXPECT_EQ(kept.text.find(row.print) != std::string::npos, row.whole) << kept.text;
}

INSTANTIATE_TEST_SUITE_P(Values, ValuePrintTest, testing::ValuesIn(kValuePrints));

TEST(KeepCode, OnlyTemplateFormsKeepCode) {
    std::string kept;
    for (const ScriptForm& form : ScriptForms()) {
        if (CanKeepCode(form)) {
            kept += std::string(form.plainName) + " ";
        }
    }
    EXPECT_EQ(kept, "asp php jsp vbnet ");
    EXPECT_EQ(NoTemplateMessage(*FormNamed("perl")),
              "only asp, php, jsp or vbnet scripts can be kept as templates; this one is perl");
}

// Kept code decides whether a piece of a print is text before reading it: it must decide as the
// plain reverse reads the same piece, escapes, characters the encoding lacks and all.
struct PrintShape {
    std::string_view form;
    std::string_view before, join, after;  // the print around the piece
    std::string_view code;
    std::string_view declared = {};  // in kept code's script: what makes the code print plainly
};

struct PieceRow {
    const PrintShape& shape;
    std::string_view piece;
    LineEncoding encoding = LineEncoding::Utf8;
};

TEST(KeepCode, APieceIsTextExactlyWhereThePlainReverseReadsIt) {
    using Shape = PrintShape;
    const Shape php{"php", "<?php echo ", " . ", "; ?>", "$x"};
    // A Jsp page that names no encoding is read only where it writes ASCII.
    const Shape jsp{"jsp", "<%@ page pageEncoding=\"UTF-8\" %><% out.print(",
                    " + ", "); %>",
                    "x",   "<%! int x; %>"};
    const Shape latinJsp{"jsp", "<%@ page pageEncoding=\"ISO-8859-1\" %><% out.print(",
                         " + ", "); %>",
                         "x",   "<%! int x; %>"};
    const Shape asp{"asp", "<% Response.Write ", " & ", " %>", "x"};
    const PieceRow rows[] = {
        {php, R"("a\x41")"},
        {php, R"("\u{41}b")"},
        {php, R"("\u{zz}")"},
        {php, R"("\u{110000}")"},
        {php, R"("\777")"},
        {php, R"("\xg\x4")"},
        {php, R"('it\'s\\')"},
        {php, R"(("a" . "b"))"},
        {php, "PHP_EOL"},
        {php, "<<<E\n  a\\x41\n  E"},
        {php, "<<<E\n  a\n b\n  E"},
        {jsp, R"("\u0041")"},
        {jsp, R"("\u005c\u005c")"},
        {jsp, R"("\u005cn")"},
        {jsp, R"("\u005c\u0071")"},
        {jsp, R"("\q")"},
        {jsp, R"("\uD800")"},
        {jsp, R"("\uD83D\uDE00")"},
        {jsp, R"("\u000a")"},
        {jsp, R"("%\>")"},
        {jsp, R"("\101\7")"},
        {latinJsp, R"("\u00e9")", LineEncoding::Windows1252},
        {latinJsp, R"("\u4e00")", LineEncoding::Windows1252},
        {asp, R"("a""b")"},
        {asp, "vbCrLf"},
        {asp, "ChrW(&H41)"},
        {asp, "ChrW(&HD800)"},
        {asp, "Chr(200)"},
        {asp, R"(("a" & "b"))"},
        {asp, "ChrW(&H4E00)", LineEncoding::Windows1252},
        {asp, "ChrW(&H4E00)", LineEncoding::Gb18030},
    };
    for (const auto& row : rows) {
        const Shape& shape = row.shape;
        const std::string alone =
            std::string(shape.before) + std::string(row.piece) + std::string(shape.after);
        const std::string joined = std::string(shape.declared) + std::string(shape.before) +
                                   std::string(row.piece) + std::string(shape.join) +
                                   std::string(shape.code) + std::string(shape.after);
        const ReversedText plain = ReverseText(alone, FormNamed(shape.form), row.encoding);
        const ReversedText kept = ReverseText(joined, FormNamed(shape.form), row.encoding, nullptr,
                                              ReverseMode::KeepCode);
        ASSERT_FALSE(kept.error) << joined;
        // Code stays as it stands; text is written as the template's own.
        EXPECT_EQ(kept.text.find(row.piece) != std::string::npos, plain.error.has_value())
            << joined << " gives " << kept.text;
    }
}

}  // namespace
}  // namespace tarnwick
