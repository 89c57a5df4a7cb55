/*
 * Turns generated pages into scripts with the tarnwick-convert command, runs each script and
 * compares what it prints with an expectation worked out here. Pages() supplies the inputs,
 * CasesOfStyle() pairs them with default and exact mode, and Cases() spreads that over the forms
 * an interpreter can run. ConvertedScript() and Expected() then serve both parameterised suites:
 * StyleTest starts one interpreter per case, while BrowserStyleTest collects a style's scripts and
 * hands them to Chromium together. The last two tests build their own very long pages and call the
 * converter directly.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/script_forms.h"
#include "support/encoded_pages.h"
#include "support/require_program.h"
#include "support/script_runs.h"

// Every form, style and mode through tarnwick-convert, the script run by its interpreter: an
// exact script prints its page back byte for byte, line ends included; a default one prints
// each line of a plain page followed by LF.
namespace tarnwick {
namespace {

struct Page {
    std::string name;
    std::string bytes;
    // Kept apart from bytes because a page in another encoding may come with its own expected
    // output; the plain pages built below set both to the same text.
    std::string printed;            // by an exact script
    bool plain = false;             // nothing that a default script would read as an escape
    const char* charset = "UTF-8";  // the script's
};

std::vector<Page> Pages() {
    std::vector<Page> pages;
    for (const EncodedPage& page : PagesInEveryEncoding()) {
        const std::string name = page.name;
        Page p{.name = name, .bytes = page.page, .printed = page.printed};
        // Pages not named here keep the UTF-8 default. The charset later picks the program and is
        // passed to the run along with the script, so a new encoded page in another charset needs
        // a branch here.
        if (name == "gbk") {
            p.charset = "GB18030";
        } else if (name == "windows-1252") {
            p.charset = "windows-1252";
        }
        pages.push_back(p);
    }
    // Covers double quotes, an empty line, non-ASCII text, leading spaces, and lines made of HTML
    // with and without a semicolon, which look like a heredoc's closing word.
    const std::string lines[] = {"<p class=\"x\">say \"hi\"</p>", "",
                                 "\xe4\xb8\xad\xe6\x96\x87 <b>HTML</b>", "HTML", "  HTML;"};
    // Gives line i the ending i modulo the number of endings. With CR LF, LF and CR the five lines
    // end in CR LF, LF, CR, CR LF, LF, so each kind appears inside one page.
    const auto joined = [&](std::vector<std::string_view> ends) {
        std::string text;
        for (std::size_t i = 0; i < std::size(lines); ++i) {
            text += lines[i] + std::string(ends[i % ends.size()]);
        }
        return text;
    };
    const auto plain = [&](std::string name, std::string text) {
        pages.push_back({.name = name, .bytes = text, .printed = text, .plain = true});
    };
    plain("lf", joined({"\n"}));
    plain("crlf", joined({"\r\n"}));
    plain("cr", joined({"\r"}));
    plain("mixed", joined({"\r\n", "\n", "\r"}));
    // This page and the next differ in how they stop: here "last" has no break at all, there it
    // has a lone CR. A default script is expected to print "last" and LF for both.
    plain("no-final-break", joined({"\r\n"}) + "last");
    plain("ends-in-cr", joined({"\n"}) + "last\r");
    plain("empty", "");
    return pages;
}

// Holds its page by value, as Pages() builds a fresh list on each call and that list is gone when
// the case runs.
struct Case {
    std::string form;
    std::string style;
    bool exact;
    Page page;
};

std::vector<Case> CasesOfStyle(const ScriptForm& form, const ScriptStyle& style) {
    std::vector<Case> cases;
    for (const bool exact : {false, true}) {
        for (const Page& page : Pages()) {
            // An exact script is tried on every page, a default one on plain pages alone, since
            // other pages may hold text that it would read as an escape.
            if (exact || page.plain) {
                cases.push_back(
                    {std::string(form.plainName), std::string(style.name), exact, page});
            }
        }
    }
    return cases;
}

// JavaScript runs in the browser, all of a style's pages in one start of it (BrowserStyleTest).
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const ScriptForm& form : ScriptForms()) {
        // A form without a program for UTF-8 yields no cases, so it does not show up in the suite
        // at all. The test asks for the program again with the page's own charset.
        if (ProgramFor(form.plainName, "UTF-8") == nullptr || form.plainName == "javascript") {
            continue;
        }
        for (const ScriptStyle& style : form.styles) {
            std::vector<Case> more = CasesOfStyle(form, style);
            cases.insert(cases.end(), more.begin(), more.end());
        }
    }
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be shown as raw bytes; the browser test also uses it to label
// its trace.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.form << " " << c.style << (c.exact ? " exact " : " default ") << c.page.name;
}

class StyleTest : public testing::TestWithParam<Case> {};

std::string Expected(const Case& c) {
    const ScriptForm& form = *FormNamed(c.form);
    const Dialect& dialect =
        form.StyleNamed(c.style)->DialectFor(c.exact ? Escaping::Exact : Escaping::Table);
    // A default script whose dialect writes its own line ends is held to the same output as an
    // exact one; the rewriting below is for the others.
    if (c.exact || dialect.ownLineEnds) {
        return c.page.printed;
    }
    std::string lines;
    std::string_view text = c.page.bytes;
    // "a\r\nb\rc" gives "a\nb\nc\n". A break at the very end leaves nothing over and so adds no
    // empty line, and an empty page gives no lines.
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        // When no break is left, end is npos and substr takes all the rest, which still gets its
        // LF before the loop stops.
        lines += std::string(text.substr(0, end)) + "\n";
        if (end == std::string_view::npos) {
            break;
        }
        // CR LF has to go as one break; removing the CR alone would leave the LF to count as an
        // extra empty line.
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    // The container prints the line break after the closing "%>" as template text.
    return c.form == "jsp" ? lines + "\r\n" : lines;
}

// The script tarnwick-convert makes of the case's page.
std::string ConvertedScript(const Case& c) {
    Workspace work;
    const std::string page = work.Write("page.html", c.page.bytes);
    const std::string scriptPath = (work.Dir() / "script").string();
    const RunResult convert =
        RunCommand(std::string(TARNWICK_CONVERT) + " --form " + c.form + " --style " + c.style +
                   (c.exact ? " --exact" : "") + " -o " + Quoted(scriptPath) + " " + Quoted(page));
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function returning
    // void. After a failed conversion the caller still goes on with whatever could be read.
    EXPECT_EQ(convert.exitCode, 0);
    std::ifstream in(scriptPath, std::ios::binary);
    // The string is filled before the workspace goes out of scope. Binary mode matters, as a
    // text-mode read could change the line ends on some platforms.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_P(StyleTest, TheScriptPrintsThePage) {
    const Case& c = GetParam();
    TARNWICK_REQUIRE_PROGRAM(ProgramFor(c.form, c.page.charset));
    const std::string script = ConvertedScript(c);
    const std::optional<RunResult> run = RunScript(c.form, script, c.page.charset);
    ASSERT_TRUE(run.has_value());
    // The script is shown to explain a failure, cut to 2,000 characters to keep the log readable.
    EXPECT_EQ(run->exitCode, 0) << script.substr(0, 2000);
    EXPECT_EQ(run->out, Expected(c)) << script.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Forms, StyleTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.form + "_" + info.param.style + "_" +
                                                (info.param.exact ? "exact" : "default") + "_" +
                                                info.param.page.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique: "no-final-break" becomes
                             // "no_final_break". Names differing only in punctuation would clash.
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Every page of a JavaScript style, exact and default, in the browser: a page file of the
// script's charset, what document.write and writeln wrote compared byte for byte.
class BrowserStyleTest : public testing::TestWithParam<std::string> {};

TEST_P(BrowserStyleTest, TheScriptWritesThePage) {
    TARNWICK_REQUIRE_PROGRAM("chromium");
    const ScriptForm& form = *FormNamed("javascript");
    const std::vector<Case> cases = CasesOfStyle(form, *form.StyleNamed(GetParam()));
    std::vector<BrowserPage> pages;
    for (const Case& c : cases) {
        pages.push_back({ConvertedScript(c), c.page.charset});
    }
    const std::optional<std::vector<RunResult>> runs = RunInChromium(pages);
    ASSERT_TRUE(runs.has_value());
    // Scripts went in by case order, so index i means the same page in cases, pages and runs.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(cases[i]));
        EXPECT_EQ(runs->at(i).exitCode, 0) << runs->at(i).out;
        EXPECT_EQ(runs->at(i).out, Expected(cases[i])) << pages[i].script.substr(0, 2000);
    }
}

std::vector<std::string> JavaScriptStyles() {
    std::vector<std::string> names;
    for (const ScriptStyle& style : FormNamed("javascript")->styles) {
        names.emplace_back(style.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(JavaScript, BrowserStyleTest, testing::ValuesIn(JavaScriptStyles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Long pages as exact JavaScript in the browser, in one start of it: 20,000 lines of GBK, whose
// trail bytes may be a backslash, and 50,000 lines of UTF-8, CR LF and lone CR mixed.
TEST(JavaScriptScripts, LongPagesWriteBackInTheBrowser) {
    TARNWICK_REQUIRE_PROGRAM("chromium");
    std::string gbk;
    for (int i = 0; i < 20000; ++i) {
        // The bytes 81 5C form one GBK character whose second byte equals a backslash, with a real
        // quote right after it. Code that went byte by byte would take the two for an escaped
        // quote.
        gbk += "<li>\xd6\xd0\xce\xc4 " + std::to_string(i) + " \x81\x5c\"\x81\x40</li>\r\n";
    }
    std::string utf8;
    for (int i = 0; i < 50000; ++i) {
        utf8 += "<li>\xe4\xb8\xad " + std::to_string(i) + " \"q\" </script> \\u0022</li>" +
                (i % 3 == 0 ? "\r" : "\r\n");
    }
    const std::pair<const std::string*, const char*> pages[] = {{&gbk, "GB18030"},
                                                                {&utf8, "UTF-8"}};
    std::vector<BrowserPage> scripts;
    for (const auto& [text, charset] : pages) {
        Workspace work;
        const std::string page = work.Write("page.html", *text);
        const std::string scriptPath = (work.Dir() / "page.js").string();
        ASSERT_EQ(RunCommand(std::string(TARNWICK_CONVERT) + " --exact -o " + Quoted(scriptPath) +
                             " " + Quoted(page))
                      .exitCode,
                  0);
        std::ifstream in(scriptPath, std::ios::binary);
        scripts.push_back({{std::istreambuf_iterator<char>(in), {}}, charset});
    }
    const std::optional<std::vector<RunResult>> runs = RunInChromium(scripts);
    ASSERT_TRUE(runs.has_value());
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        EXPECT_EQ(runs->at(i).exitCode, 0) << runs->at(i).out.substr(0, 2000);
        // Compared as a plain truth value, since EXPECT_EQ would print both texts in full on a
        // mismatch, megabytes of them; the sizes are reported instead.
        EXPECT_TRUE(runs->at(i).out == *pages[i].first)
            << pages[i].second << ": wrote " << runs->at(i).out.size() << " bytes of "
            << pages[i].first->size();
    }
}

// Java caps a method's code at 64 KB and a class's constants at 65,535: a long page, and a page
// of one 10 MB line, still compile and print back.
TEST(JspScripts, ALongPageCompilesAndPrintsBack) {
    TARNWICK_REQUIRE_PROGRAM("javac");
    TARNWICK_REQUIRE_PROGRAM("java");
    std::string manyLines;
    for (int i = 0; i < 50000; ++i) {
        manyLines += "<li>line " + std::to_string(i) + " \"q\" %> \\u0022</li>\r\n";
    }
    std::string oneLine(10 << 20, 'x');
    // The step 997 leaves remainder 1 when divided by 4, so the characters take turns: a quote at
    // 0, a backslash at 997, "%" at 1994, ">" at 2991, then a quote again.
    for (std::size_t i = 0; i < oneLine.size(); i += 997) {
        oneLine[i] = "\"\\%>"[i % 4];
    }
    for (const std::string* text : {&manyLines, &oneLine}) {
        Workspace work;
        const std::string page = work.Write("page.html", *text);
        const std::string scriptPath = (work.Dir() / "page.jsp").string();
        ASSERT_EQ(RunCommand(std::string(TARNWICK_CONVERT) + " --form jsp --exact -o " +
                             Quoted(scriptPath) + " " + Quoted(page))
                      .exitCode,
                  0);
        std::ifstream in(scriptPath, std::ios::binary);
        const std::string script{std::istreambuf_iterator<char>(in), {}};
        const std::optional<RunResult> run = RunJsp(script, "UTF-8");
        ASSERT_TRUE(run.has_value());
        EXPECT_EQ(run->exitCode, 0);
        EXPECT_TRUE(run->out == *text)
            << "printed " << run->out.size() << " bytes of " << text->size();
    }
}

}  // namespace
}  // namespace tarnwick
