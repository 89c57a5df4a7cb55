#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "conversion/script_forms.h"
#include "conversion/script_reverse.h"

// The form table is the one source of a form: what the documents list is checked against it,
// so that a row cannot be half added.
namespace tarnwick {
namespace {

std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FormTable, EveryRowIsWhole) {
    std::set<std::string_view> names;
    for (const ScriptForm& form : ScriptForms()) {
        EXPECT_TRUE(names.insert(form.plainName).second) << form.plainName;
        ASSERT_FALSE(form.styles.empty()) << form.name;
        std::set<std::string_view> styles;
        for (const ScriptStyle& style : form.styles) {
            EXPECT_TRUE(styles.insert(style.name).second) << form.name << " " << style.name;
            EXPECT_FALSE(style.label.empty()) << form.name << " " << style.name;
            EXPECT_EQ(form.StyleNamed(style.name), &style);
            // The trimming that tests expect follows the directive that the script writes.
            for (const Dialect* dialect : {&style.table, &style.exact}) {
                EXPECT_EQ(dialect->trimsBlankText,
                          std::ranges::any_of(dialect->opening, DirectiveTrimsBlankText))
                    << form.name << " " << style.name;
            }
        }
    }
}

// The window's documents name every option; the converter's every form and style by the names
// the command line takes.
TEST(FormTable, TheDocumentsNameEveryFormAndStyle) {
    for (const std::string path : {"README.md", "packaging/tarnwick.1"}) {
        const std::string text = SourceFile(path);
        ASSERT_FALSE(text.empty()) << path;
        for (const ScriptForm& form : ScriptForms()) {
            EXPECT_NE(text.find(form.name), std::string::npos) << path << ": " << form.name;
        }
    }
    for (const std::string path : {"README.md", "packaging/tarnwick-convert.1"}) {
        std::string text = SourceFile(path);
        // The manual page writes a minus as \-.
        for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) {
            text.erase(at, 1);
        }
        for (const ScriptForm& form : ScriptForms()) {
            EXPECT_NE(text.find(form.plainName), std::string::npos)
                << path << ": " << form.plainName;
            for (const ScriptStyle& style : form.styles) {
                EXPECT_NE(text.find(style.name), std::string::npos)
                    << path << ": " << form.plainName << " " << style.name;
            }
        }
    }
}

// A construct one engine knows is added to its form's record alone: ASP.NET's server comment
// prints nothing, and classic Asp, which has none, still refuses it.
TEST(FormTable, AConstructOfOneEngineStaysInItsRecord) {
    const std::string_view script = "<%-- a \"comment\" %> --%>\r\n<% Response.Write(\"a\") %>";
    const ReversedText vbNet = ReverseText(script, FormNamed("vbnet"));
    EXPECT_FALSE(vbNet.error);
    EXPECT_EQ(vbNet.text, "\r\na");
    const ReversedText kept =
        ReverseText(script, FormNamed("vbnet"), LineEncoding::Utf8, nullptr, ReverseMode::KeepCode);
    EXPECT_FALSE(kept.error);
    EXPECT_EQ(kept.text, "<%-- a \"comment\" %> --%>\r\na");
    EXPECT_TRUE(ReverseText(script, FormNamed("asp")).error);
    EXPECT_TRUE(ReverseText("<p>\r\n<%-- never closed\r\n", FormNamed("vbnet")).error);
}

}  // namespace
}  // namespace tarnwick
