#include <gtest/gtest.h>

#include "conversion/ascii.h"

namespace tarnwick {
namespace {

TEST(Ascii, FindIgnoringCaseComparesAsciiOnly) {
    EXPECT_EQ(ascii::FindIgnoringCase("a RESPONSE.write", "Response.Write"), 2u);
    EXPECT_EQ(ascii::FindIgnoringCase("runat runat", "RUNAT", 1), 6u);
    EXPECT_EQ(ascii::FindIgnoringCase("runa", "runat"), std::string_view::npos);
    // No locale folds a byte above 0x7f onto a letter.
    EXPECT_EQ(ascii::FindIgnoringCase("\xc9\xe9", "\xe9\xe9"), std::string_view::npos);
    EXPECT_EQ(ascii::FindIgnoringCase("ab", "", 1), 1u);
    EXPECT_EQ(ascii::FindIgnoringCase("ab", "", 3), std::string_view::npos);
}

}  // namespace
}  // namespace tarnwick
