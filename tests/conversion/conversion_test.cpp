/*
 * Checks the table mode of the conversion, which ConvertLines and ConvertText use by default, and
 * the lookup of forms by name. Rows in kCases give source lines and the whole script expected,
 * opening and closing lines included, and ConvertLinesTest runs one test per row. Later tests
 * build on that: ConvertText is compared with the joined result of ConvertLines, and repeated
 * conversions with their first result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/script_conversion.h"

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

// The form of the window's option with this number, 1 to 6.
const ScriptForm& Form(int number) {
    // The list counts from 0, so form 4 is read from index 3. The order of ScriptForms() is
    // therefore part of what these tests fix.
    return ScriptForms()[static_cast<std::size_t>(number - 1)];
}

struct Case {
    const char* what;
    int kind;
    Lines source;
    Lines expected;
};

// Quotes are the only characters these rows change: Asp and vb.net double them, the other forms
// put a backslash before them. Three quotes in Asp become six, and with the two that delimit the
// literal the statement shows eight.
const Case kCases[] = {
    {"no lines, JavaScript",
     1,
     {},
     {"<script language=\"JavaScript\">", "<!--", "//-->", "</script>"}},
    {"no lines, Asp", 2, {}, {"<%", "%>"}},
    {"no lines, Php", 3, {}, {"<?php", "?>"}},
    {"no lines, Jsp", 4, {}, {"<%", "%>"}},
    {"no lines, Perl", 5, {}, {}},
    {"no lines, vb.net", 6, {}, {"<%", "%>"}},
    {"a quote between words, JavaScript",
     1,
     {"a\"b"},
     {"<script language=\"JavaScript\">", "<!--", "document.writeln(\"a\\\"b\");", "//-->",
      "</script>"}},
    {"a quote between words, Asp", 2, {"a\"b"}, {"<%", "Response.Write \"a\"\"b\"", "%>"}},
    {"a quote between words, Php", 3, {"a\"b"}, {"<?php", "echo \"a\\\"b\\n\";", "?>"}},
    {"a quote between words, Jsp", 4, {"a\"b"}, {"<%", "out.println(\"a\\\"b\");", "%>"}},
    {"a quote between words, Perl", 5, {"a\"b"}, {"print \"a\\\"b\\n\";"}},
    {"a quote between words, vb.net", 6, {"a\"b"}, {"<%", "Response.Write (\"a\"\"b\");", "%>"}},
    {"three quotes doubled", 2, {"\"\"\""}, {"<%", "Response.Write \"\"\"\"\"\"\"\"", "%>"}},
    {"three quotes doubled, vb.net",
     6,
     {"\"\"\""},
     {"<%", "Response.Write (\"\"\"\"\"\"\"\");", "%>"}},
    {"three quotes escaped", 5, {"\"\"\""}, {"print \"\\\"\\\"\\\"\\n\";"}},
    {"empty line still gives a statement", 3, {""}, {"<?php", "echo \"\\n\";", "?>"}},
    {"backslash before quote keeps the backslash",
     4,
     {"\\\""},
     {"<%", R"(out.println("\\"");)", "%>"}},
    {"everything else passes through",
     5,
     {" \t'$x' %> ?> </script> \\n "},
     {"print \" \t'$x' %> ?> </script> \\n \\n\";"}},
    {"Chinese in UTF-8",
     5,
     {"\xe4\xb8\xad\"\xe6\x96\x87"},
     {"print \"\xe4\xb8\xad\\\"\xe6\x96\x87\\n\";"}},
    {"Chinese in GB18030 with the 0x5C trail byte",
     2,
     {"\xd6\xd0\"\x81\x5c"},
     {"<%", "Response.Write \"\xd6\xd0\"\"\x81\x5c\"", "%>"}},
    {"one statement per line, in order",
     5,
     {"a", "", "b"},
     {"print \"a\\n\";", "print \"\\n\";", "print \"b\\n\";"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class ConvertLinesTest : public testing::TestWithParam<Case> {};

TEST_P(ConvertLinesTest, GivesTheFormsLines) {
    const Case& c = GetParam();
    EXPECT_EQ(ConvertLines(Form(c.kind), c.source), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Forms, ConvertLinesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out the texts in what. The index is unique, but a row put in
                             // the middle renumbers those after it.
                             return "case" + std::to_string(info.index);
                         });

// Nothing carries over from one conversion to the next: each form's table result is the same
// before and after every form has converted other text in every mode and encoding.
TEST(ConvertLines, OneConversionLeavesTheNextAlone) {
    const Lines source{"<a href=\"x\">", "\"\"", "\xE4\xB8\xAD"};
    std::vector<Lines> before;
    for (const ScriptForm& form : ScriptForms()) {
        before.push_back(ConvertLines(form, source));
    }
    // These lines end in unfinished input, such as a trailing backslash and a lone 0x81, which is
    // where leftover state would be likeliest to show.
    const Lines other{"<!-- \"a\\", "%> ?> </script>", "\xD6\xD0\\", "$x @y", "\x81"};
    for (const ScriptForm& form : ScriptForms()) {
        for (const Escaping mode : {Escaping::Table, Escaping::Exact}) {
            for (const LineEncoding encoding :
                 {LineEncoding::Utf8, LineEncoding::Gb18030, LineEncoding::Windows1252}) {
                ConvertLines(form, other, mode, encoding);
            }
        }
    }
    for (std::size_t i = 0; i < ScriptForms().size(); ++i) {
        EXPECT_EQ(ConvertLines(ScriptForms()[i], source), before[i]) << ScriptForms()[i].name;
    }
}

TEST(ConvertText, AgreesWithConvertLinesAndEndsEveryLine) {
    // The final CR ends the third line and opens no fourth, so the text matches the three source
    // lines below.
    const std::string text = "<p>\"a\"</p>\r\n\r\nlast\r";
    for (const ScriptForm& form : ScriptForms()) {
        std::string expected;
        for (const std::string& line : ConvertLines(form, {"<p>\"a\"</p>", "", "last"})) {
            expected += line + "\r\n";
        }
        EXPECT_EQ(ConvertText(form, text, "\r\n"), expected) << form.name;
    }
    // Perl has neither opening nor closing lines, so empty text gives an empty script.
    EXPECT_EQ(ConvertText(Form(5), "", "\n"), "");
}

TEST(FormNamed, KnowsTheSixFormsByEitherNameInAnyCase) {
    const std::pair<std::string_view, int> known[] = {
        {"javascript", 1}, {"ASP", 2},   {"Php", 3},    {"jsp", 4},
        {"perl", 5},       {"VBNET", 6}, {"vb.net", 6}, {"JavaScript", 1},
    };
    for (const auto& [name, number] : known) {
        // Compares addresses: the result must point at the element in ScriptForms(), not at a
        // copy.
        EXPECT_EQ(FormNamed(name), &Form(number)) << name;
    }
    // Names must match whole: prefixes such as java fail, and a trailing blank is not trimmed.
    for (std::string_view unknown : {"ruby", "", "java", "vb", "vb.net "}) {
        EXPECT_EQ(FormNamed(unknown), nullptr) << unknown;
    }
}

TEST(PlainFormNames, ListsEveryFormForMessages) {
    EXPECT_EQ(PlainFormNames(), "javascript, asp, php, jsp, perl or vbnet");
}

}  // namespace
}  // namespace tarnwick
