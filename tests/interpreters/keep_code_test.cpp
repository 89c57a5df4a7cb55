#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "conversion/script_reverse.h"
#include "support/batch_runs.h"
#include "support/require_program.h"
#include "support/runtimes.h"
#include "support/script_runs.h"

// --keep-code: the template must print what the script prints, whatever its variables hold.
namespace tarnwick {
namespace {

// The members are views, so what they refer to must outlive the table; string literals do, a
// temporary std::string would not.
struct KeptRun {
    std::string_view form;
    std::string_view script;
    // Statements run before the script and the template, one set a run.
    std::vector<std::string_view> inputs;
};

// Echo-built pages as people write them: functions, loops, conditions, interpolation,
// heredocs, template text around the tags, and line ends right after closing tags.
const KeptRun kRuns[] = {
    {"php",
     "<?php\n"
     "function row($label, $value) {\n"
     "    echo \"<tr><td>\" . htmlspecialchars($label) . \"</td><td>$value</td></tr>\\n\";\n"
     "}\n"
     "echo \"<html>\\n<head><title>\" . $title . \"</title></head>\\n\";\n"
     "echo '<body class=\"main\">', \"\\n\";\n"
     "if (count($items) > 0) {\n"
     "    echo \"<ul>\\n\";\n"
     "    foreach ($items as $i => $item) {\n"
     "        echo \"  <li id=\\\"item-$i\\\">{$item}</li>\\n\";\n"
     "    }\n"
     "    echo \"</ul>\\n\";\n"
     "} else {\n"
     "    print \"<p>No items.</p>\\n\";\n"
     "}\n"
     "row(\"Total\", count($items));\n"
     "echo \"<p>\" . $n + 1 . \"</p>\" . PHP_EOL; // a sum\n"
     "?>\n"
     "<footer><?php echo \"&copy; \" . $year; ?></footer>\n"
     "<?= \"<?xml?>\" ?>\n"
     "</body></html>\n",
     {"<?php $title = 'T&C'; $items = ['x', '<y>']; $n = 41; $year = 2026; ?>",
      "<?php $title = ''; $items = []; $n = 0; $year = \"\\n\"; ?>"}},
    {"php",
     "<?php $count = count($rows); ?>\n"
     "<table>\n"
     "<?php for ($r = 0; $r < $count; $r++): ?>\n"
     "<?php echo \"<tr>\"; echo $rows[$r]; echo \"\\n</tr>\\n\"; ?>\n"
     "<?php endfor; ?>\n"
     "</table>\n"
     "<?php\n"
     "echo <<<EOT\n"
     "<p>fixed</p>\n"
     "EOT;\n"
     "echo \"\\n\", $rows ? \"some\" : \"none\", \"\\r\\n\";\n"
     "echo $count, \"\\n\";\n",
     {"<?php $rows = ['<td>1</td>', \"\\n\"]; ?>", "<?php $rows = []; ?>"}},
    {"jsp",
     "<%@ page contentType=\"text/html; charset=UTF-8\" %>\n"
     "<ul>\n"
     "<%\n"
     "for (int i = 0; i < n; i++) {\n"
     "    out.println(\"<li class=\\\"r\" + i % 2 + \"\\\">\" + name + i + \"</li>\");\n"
     "}\n"
     "if (n == 0) out.print(\"<li>none</li>\\n\");\n"
     "out.print(n + 1 + \"<br>\" + n + 1);\n"
     "%>\n"
     "</ul>\n"
     "<p><%= \"x\" + name %></p>\n",
     {"<% int n = 3; String name = \"a<b>\"; %>", "<% int n = 0; String name = \"\"; %>"}},
};

TEST(KeepCodeRuns, TheTemplatePrintsWhatTheScriptPrints) {
    for (const KeptRun& run : kRuns) {
        const ReversedText kept = ReverseText(run.script, FormNamed(run.form), LineEncoding::Utf8,
                                              nullptr, ReverseMode::KeepCode);
        ASSERT_FALSE(kept.error) << run.script;
        for (const std::string_view input : run.inputs) {
            const std::string script = std::string(input) + std::string(run.script);
            TARNWICK_REQUIRE_PROGRAM(ProgramFor(run.form, "UTF-8"));
            const std::optional<RunResult> expected = RunScript(run.form, script, "UTF-8");
            ASSERT_TRUE(expected);
            ASSERT_EQ(expected->exitCode, 0) << script;
            const std::optional<RunResult> actual =
                RunScript(run.form, std::string(input) + kept.text, "UTF-8");
            ASSERT_TRUE(actual);
            EXPECT_EQ(actual->exitCode, 0) << kept.text;
            EXPECT_EQ(actual->out, expected->out) << kept.text;
            // The template prints the script's variables as code, not their values.
            EXPECT_NE(kept.text.find(run.form == "php" ? "<?=" : "<%="), std::string::npos);
        }
    }
}

// Code that printing a value runs, which prints before the rest of its print: an object's text,
// a property, an index, a constructor. The scripts print "X" before "<b>" (but where echo's list
// writes each argument in turn); the template must too.
TEST(KeepCodeRuns, CodeThatAValueRunsPrintsBeforeItsPrint) {
    const std::pair<std::string_view, std::string_view> scripts[] = {
        {"php",
         "<?php\n"
         "class O { function __toString() { echo 'X'; return 'a'; } }\n"
         "class G { function __get($n) { echo 'X'; return 'p'; } }\n"
         "class A implements ArrayAccess {\n"
         "    function offsetGet($k): mixed { echo 'X'; return 'v'; }\n"
         "    function offsetExists($k): bool { return true; }\n"
         "    function offsetSet($k, $v): void {}\n"
         "    function offsetUnset($k): void {}\n"
         "}\n"
         "class N { function __construct() { echo 'X'; } function __toString() { return 'n'; } }\n"
         "$o = new O; $g = new G; $a = new A;\n"
         "echo \"<b>\" . $o . \"</b>\\n\";\n"
         "echo \"<b>$o</b>\\n\";\n"
         "echo \"<b>{$g->p}</b>\\n\";\n"
         "echo \"<b>\" . $a['k'] . \"</b>\\n\";\n"
         "echo \"<b>\" . new N . \"</b>\\n\";\n"
         "echo \"<b>\", $o, \"</b>\\n\";\n"
         "?>\n"
         "<?= \"<b>\" . $o . \"</b>\" ?>\n"},
        {"jsp",
         "<%! static class W {\n"
         "    final java.io.Writer to;\n"
         "    W(java.io.Writer to) { this.to = to; }\n"
         "    public String toString() {\n"
         "        try { to.write(\"X\"); } catch (java.io.IOException e) { }\n"
         "        return \"a\";\n"
         "    }\n"
         "} %>\n"
         "<% Object w = new W(out); String s = \"s\"; int i = 1;\n"
         "out.print(\"<b>\" + w + \"</b>\\n\");\n"
         "out.print(\"<i>\" + s + i + \"</i>\\n\");\n"
         "%>\n"
         "<%= \"<b>\" + w + \"</b>\" %>\n"},
    };
    for (const auto& [form, script] : scripts) {
        const ReversedText kept = ReverseText(script, FormNamed(form), LineEncoding::Utf8, nullptr,
                                              ReverseMode::KeepCode);
        ASSERT_FALSE(kept.error) << script;
        TARNWICK_REQUIRE_PROGRAM(ProgramFor(form, "UTF-8"));
        const std::optional<RunResult> expected = RunScript(form, script, "UTF-8");
        ASSERT_TRUE(expected);
        ASSERT_EQ(expected->exitCode, 0) << script;
        ASSERT_NE(expected->out.find("X<b>"), std::string::npos) << expected->out;
        const std::optional<RunResult> actual = RunScript(form, kept.text, "UTF-8");
        ASSERT_TRUE(actual);
        EXPECT_EQ(actual->exitCode, 0) << kept.text;
        EXPECT_EQ(actual->out, expected->out) << kept.text;
    }
}

// Text the script prints that Jasper would parse in the template: actions, their end tags and
// expression language stay text there. In the real Tomcat, whose parser the runs above lack.
TEST(KeepCodeRuns, TextJasperWouldParseStaysText) {
    const std::vector<std::string> scripts = {
        "<% int x = 1; out.print(\"<jsp:text>a</jsp:text>\"); %><%= x %>\n",
        "<% int x = 1; out.print(\"a</jsp:text>${x}#{y}<jsp:x/>\" + x); %>\n",
    };
    std::vector<std::string> pages = scripts;
    for (const std::string& script : scripts) {
        const ReversedText kept = ReverseText(script, FormNamed("jsp"), LineEncoding::Utf8, nullptr,
                                              ReverseMode::KeepCode);
        ASSERT_FALSE(kept.error) << script;
        pages.push_back(kept.text);
    }
    std::string why;
    const std::optional<std::vector<RunResult>> runs = RunJspEach(pages, why);
    if (!runs) {
        if (MissingProgramFails()) {
            FAIL() << why;
        }
        GTEST_SKIP() << why;
    }
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_EQ((*runs)[i].exitCode, 0) << scripts[i];
        EXPECT_EQ((*runs)[i + scripts.size()].exitCode, 0) << pages[i + scripts.size()];
        EXPECT_EQ((*runs)[i + scripts.size()].out, (*runs)[i].out) << pages[i + scripts.size()];
    }
}

// A template adds the close tag that a script of code to its end lacks, which would end a last
// statement the script leaves open: such a script does not parse, and keep-code refuses it as
// the plain reverse does, at that statement.
TEST(KeepCodeRuns, ALastStatementLeftOpenIsRefused) {
    struct OpenCase {
        std::string_view script;
        std::size_t column;
    };
    const OpenCase cases[] = {
        {"<?php echo \"a\"", 7},
        {"<?php echo \"a\"; echo \"b\"", 17},
        {"<?php\necho \"a\" . $x // the end", 1},
        {"<?php\nif ($x) { echo \"a\"; } echo <<<EOT\nb\nEOT", 23},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.script);
        for (const ReverseMode mode : {ReverseMode::Page, ReverseMode::KeepCode}) {
            const ReversedText reversed =
                ReverseText(c.script, FormNamed("php"), LineEncoding::Utf8, nullptr, mode);
            EXPECT_TRUE(reversed.error) << testing::PrintToString(reversed.text);
        }
        const ReversedText kept = ReverseText(c.script, FormNamed("php"), LineEncoding::Utf8,
                                              nullptr, ReverseMode::KeepCode);
        ASSERT_TRUE(kept.error);
        EXPECT_EQ(kept.error->kind, RefusalKind::WouldNotRun);
        EXPECT_EQ(kept.error->column, c.column);
        TARNWICK_REQUIRE_PROGRAM(ProgramFor("php", "UTF-8"));
        const std::optional<RunResult> run = RunScript("php", std::string(c.script), "UTF-8");
        ASSERT_TRUE(run);
        EXPECT_NE(run->exitCode, 0) << run->out;
    }
    // Ended by its semicolon or a brace, the last statement needs no close tag.
    for (const std::string_view script : {"<?php echo $x;", "<?php if ($x) { echo $x; }"}) {
        const ReversedText kept = ReverseText(script, FormNamed("php"), LineEncoding::Utf8, nullptr,
                                              ReverseMode::KeepCode);
        EXPECT_FALSE(kept.error) << script;
    }
}

}  // namespace
}  // namespace tarnwick
