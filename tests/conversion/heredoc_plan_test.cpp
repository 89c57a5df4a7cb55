#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "conversion/heredoc_plan.h"

namespace tarnwick {
namespace {

// A line is taken for a marker where, after blanks and tabs, the marker starts it and no
// identifier byte follows; the first marker no line is taken for is chosen, whatever sizes of
// piece the page comes in (a token, a blank run or a CR LF cut between pieces too).
TEST(HeredocPlanner, ChoosesTheFirstMarkerNoLineCouldEnd) {
    struct Case {
        std::string page;
        std::string_view marker;
        bool endsWithLf;
    };
    const std::string longLine(300, 'x');
    const Case cases[] = {
        {"", "HTML", true},
        {"<p>HTML</p>\n", "HTML", true},
        {"HTML\n", "HTML_1", true},
        {" \t HTML;\r\n", "HTML_1", true},  // PHP 7.3 takes it indented, with ;
        {"HTMLX\nHTML_01\nHTML_\nHTML\xC3\xA9\n", "HTML", true},  // longer identifiers
        {longLine + "\nHTML", "HTML_1", false},                   // the last line, with no break
        {"x\rHTML\rHTML_1 rest\r", "HTML_2", false},              // lone CRs end lines
        {"HTML_2\n" + longLine + "HTML\nHTML\r\nHTML_1)\n", "HTML_3", true},
        {"a HTML\n\xE4\xB8\xADHTML\n", "HTML", true},  // not at a line's start
    };
    for (const Case& c : cases) {
        const HeredocPlan whole = PlanHeredoc("HTML", c.page);
        EXPECT_EQ(whole.marker, c.marker) << c.page;
        EXPECT_EQ(whole.endsWithLf, c.endsWithLf) << c.page;
        for (std::size_t piece = 1; piece <= 9; ++piece) {
            HeredocPlanner planner("HTML");
            for (std::size_t at = 0; at < c.page.size(); at += piece) {
                planner.Feed(std::string_view(c.page).substr(at, piece));
            }
            const HeredocPlan plan = planner.Plan();
            EXPECT_EQ(plan.marker, c.marker) << c.page << " in pieces of " << piece;
            EXPECT_EQ(plan.endsWithLf, c.endsWithLf) << c.page << " in pieces of " << piece;
        }
    }
}

// A reading that writes on a marker while it plans asks after each piece whether a line has
// ended it: only a line whose token has ended counts, as the page may still lengthen it.
TEST(HeredocPlanner, TellsAMarkerTakenOnceItsTokenEnds) {
    HeredocPlanner planner("HTML");
    planner.Feed("x\nHTM");
    EXPECT_FALSE(planner.Taken("HTML"));
    planner.Feed("L");
    EXPECT_FALSE(planner.Taken("HTML"));  // HTMLX may follow
    planner.Feed("\n  HTML_1;");
    EXPECT_TRUE(planner.Taken("HTML"));
    EXPECT_TRUE(planner.Taken("HTML_1"));
    for (const std::string_view other : {"HTML_2", "HTML_01", "HTMLX", "XML", ""}) {
        EXPECT_FALSE(planner.Taken(other)) << other;
    }
    planner.Feed("\nHTML_2");
    EXPECT_FALSE(planner.Taken("HTML_2"));
    EXPECT_EQ(planner.Plan().marker, "HTML_3");
}

}  // namespace
}  // namespace tarnwick
