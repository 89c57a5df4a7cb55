// The directives of a template script are found in one reading, a piece of the script at a
// time (directive::ScanPage): these tests put each kind of marker across the pieces' border and
// want what a search of the whole script finds.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "conversion/directive_scan.h"
#include "conversion/directive_text.h"
#include "conversion/script_forms.h"
#include "conversion/script_reverse.h"

namespace tarnwick {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The encoding pre-scan as one search of the whole text: every "<%@ page" or "<%@ tag "
// outside "<%-- --%>", the scan ending at an unclosed comment.
std::vector<std::size_t> ScannedByWholeSearch(std::string_view text) {
    std::vector<std::size_t> found;
    for (std::size_t at = text.find("<%"); at != kNone; at = text.find("<%", at)) {
        if (text.substr(at).starts_with("<%--")) {
            const std::size_t end = text.find("--%>", at + 4);
            if (end == kNone) {
                break;
            }
            at = end + 4;
            continue;
        }
        if (!text.substr(at).starts_with("<%@")) {
            at += 2;
            continue;
        }
        std::size_t name = at + 3;
        directive::SkipSpace(text, name);
        if (text.substr(name).starts_with("page") || text.substr(name).starts_with("tag ")) {
            found.push_back(at);
        }
        at += 3;
    }
    return found;
}

TEST(DirectiveScan, FindsWhatASearchOfTheWholeScriptFindsAcrossThePieces) {
    const LiteralRules& rules = FormNamed("jsp")->reading;
    // Each marker whose bytes may stand across the border of two pieces.
    const std::string_view markers[] = {
        "<%@ page session=\"false\" %>",
        "<%-- <%@ page x %> --%>",
        "<% String s = \"<%@ page\"; %>",
        "<%@ tag %>",
        "<%! int i; %>",
        "<%= 1 %>",
        "<%--",
        "--%>",
        "%>",
        "<%@\n  page\n%>",
    };
    std::size_t compared = 0;
    for (const std::string_view marker : markers) {
        for (std::size_t before = 0; before <= marker.size() + 1; ++before) {
            std::string script = "<%@ page pageEncoding=\"UTF-8\" %>";
            script.resize(directive::kScanPiece - before, 'x');
            script += marker;
            script += "<p>text</p>\n<%@ page trimDirectiveWhitespaces=\"true\" %>";
            script += marker;
            script += "\n";
            SCOPED_TRACE(std::string(marker) + ", " + std::to_string(before) + " before");
            std::vector<std::size_t> passed;
            const directive::PageScan scan = directive::ScanPage(
                script, rules, [&](std::size_t offset) { passed.push_back(offset); });
            ASSERT_FALSE(scan.overflowed);
            std::vector<directive::PageScan::Span> visited;
            directive::ForEachDirective(script, rules,
                                        [&](std::size_t from, std::string_view text) {
                                            visited.push_back({from, from + text.size()});
                                            return true;
                                        });
            ASSERT_EQ(scan.directives.size(), visited.size());
            for (std::size_t i = 0; i < visited.size(); ++i) {
                EXPECT_EQ(scan.directives[i].from, visited[i].from);
                EXPECT_EQ(scan.directives[i].end, visited[i].end);
            }
            EXPECT_EQ(scan.scanned, ScannedByWholeSearch(script));
            EXPECT_EQ(passed, std::vector<std::size_t>{directive::kScanPiece});
            ++compared;
        }
    }
    EXPECT_GT(compared, 100u);
}

TEST(DirectiveScan, TooManyDirectivesAreSearchedForAgainAndReadAlike) {
    // One directive more than are kept: the reverse searches the script again and refuses the
    // second session attribute, which contradicts the first, where it stands, as with two.
    std::string many;
    std::string few;
    for (std::size_t i = 0; i <= directive::kMostKept; ++i) {
        const std::string directive =
            std::string("<%@ page session=\"") + (i % 2 == 0 ? "false" : "true") + "\" %>";
        many += directive;
        if (i < 2) {
            few += directive;
        }
    }
    const LiteralRules& rules = FormNamed("jsp")->reading;
    EXPECT_TRUE(directive::ScanPage(many, rules).overflowed);
    EXPECT_FALSE(directive::ScanPage(few, rules).overflowed);
    const ReversedText fromMany = ReverseText(many, FormNamed("jsp"));
    const ReversedText fromFew = ReverseText(few, FormNamed("jsp"));
    ASSERT_TRUE(fromMany.error && fromFew.error);
    EXPECT_EQ(fromMany.error->kind, fromFew.error->kind);
    EXPECT_EQ(fromMany.error->offset, fromFew.error->offset);
}

}  // namespace
}  // namespace tarnwick
