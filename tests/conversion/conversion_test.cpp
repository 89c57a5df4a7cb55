#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/script_conversion.h"

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

struct Case {
    const char* what;
    int kind;
    Lines source;
    Lines expected;
};

const Case kCases[] = {
    {"no lines, JavaScript", 1, {},
     {"<script language=\"JavaScript\">", "<!--", "//-->", "</script>"}},
    {"no lines, Asp", 2, {}, {"<%", "%>"}},
    {"no lines, Php", 3, {}, {"<?php", "?>"}},
    {"no lines, Jsp", 4, {}, {"<%", "%>"}},
    {"no lines, Perl", 5, {}, {}},
    {"no lines, vb.net", 6, {}, {"<%", "%>"}},
    {"a quote between words, JavaScript", 1, {"a\"b"},
     {"<script language=\"JavaScript\">", "<!--", "document.writeln(\"a\\\"b\");", "//-->",
      "</script>"}},
    {"a quote between words, Asp", 2, {"a\"b"}, {"<%", "Response.Write \"a\"\"b\"", "%>"}},
    {"a quote between words, Php", 3, {"a\"b"}, {"<?php", "echo \"a\\\"b\\n\";", "?>"}},
    {"a quote between words, Jsp", 4, {"a\"b"}, {"<%", "out.println(\"a\\\"b\");", "%>"}},
    {"a quote between words, Perl", 5, {"a\"b"}, {"print \"a\\\"b\\n\";"}},
    {"a quote between words, vb.net", 6, {"a\"b"}, {"<%", "Response.Write (\"a\"\"b\");", "%>"}},
    {"three quotes doubled", 2, {"\"\"\""}, {"<%", "Response.Write \"\"\"\"\"\"\"\"", "%>"}},
    {"three quotes doubled, vb.net", 6, {"\"\"\""},
     {"<%", "Response.Write (\"\"\"\"\"\"\"\");", "%>"}},
    {"three quotes escaped", 5, {"\"\"\""}, {"print \"\\\"\\\"\\\"\\n\";"}},
    {"empty line still gives a statement", 3, {""}, {"<?php", "echo \"\\n\";", "?>"}},
    {"backslash before quote keeps the backslash", 4, {"\\\""},
     {"<%", R"(out.println("\\"");)", "%>"}},
    {"everything else passes through", 5, {" \t'$x' %> ?> </script> \\n "},
     {"print \" \t'$x' %> ?> </script> \\n \\n\";"}},
    {"Chinese in UTF-8", 5, {"\xe4\xb8\xad\"\xe6\x96\x87"},
     {"print \"\xe4\xb8\xad\\\"\xe6\x96\x87\\n\";"}},
    {"Chinese in GB18030 with the 0x5C trail byte", 2, {"\xd6\xd0\"\x81\x5c"},
     {"<%", "Response.Write \"\xd6\xd0\"\"\x81\x5c\"", "%>"}},
    {"one statement per line, in order", 5, {"a", "", "b"},
     {"print \"a\\n\";", "print \"\\n\";", "print \"b\\n\";"}},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class ConvertLinesTest : public testing::TestWithParam<Case> {};

TEST_P(ConvertLinesTest, GivesTheFormsLines) {
    const Case& c = GetParam();
    EXPECT_EQ(ConvertLines(c.kind, c.source), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Forms, ConvertLinesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(ConvertLines, KindsOutsideTwoToSixActAsJavaScript) {
    const Lines source{"<p class=\"x\">", ""};
    const Lines javaScript = ConvertLines(1, source);
    for (int kind : {0, 7, -1, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(ConvertLines(kind, source), javaScript) << kind;
    }
}

TEST(ConvertLines, SameInputGivesSameOutputTwice) {
    const Lines source{"<a href=\"x\">", "\"\""};
    for (int kind = 1; kind <= 6; ++kind) {
        EXPECT_EQ(ConvertLines(kind, source), ConvertLines(kind, source));
    }
}

TEST(ConvertText, AgreesWithConvertLinesAndEndsEveryLine) {
    const std::string text = "<p>\"a\"</p>\r\n\r\nlast\r";
    for (int kind = 0; kind <= 7; ++kind) {
        std::string expected;
        for (const std::string& line : ConvertLines(kind, {"<p>\"a\"</p>", "", "last"})) {
            expected += line + "\r\n";
        }
        EXPECT_EQ(ConvertText(kind, text, "\r\n"), expected) << kind;
    }
    EXPECT_EQ(ConvertText(5, "", "\n"), "");
}

TEST(KindForName, KnowsTheSixFormsInAnyCase) {
    EXPECT_EQ(KindForName("javascript"), 1);
    EXPECT_EQ(KindForName("ASP"), 2);
    EXPECT_EQ(KindForName("Php"), 3);
    EXPECT_EQ(KindForName("jsp"), 4);
    EXPECT_EQ(KindForName("perl"), 5);
    EXPECT_EQ(KindForName("VBNET"), 6);
    EXPECT_EQ(KindForName("vb.net"), 6);
    EXPECT_EQ(KindForName("ruby"), 0);
    EXPECT_EQ(KindForName(""), 0);
}

}  // namespace
}  // namespace tarnwick
