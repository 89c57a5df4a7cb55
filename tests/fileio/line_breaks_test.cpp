/*
 * Checks over a table of inputs that NormaliseLineBreaks turns CRLF and lone CR into LF and leaves
 * other bytes alone.
 */
#include <gtest/gtest.h>

#include "fileio/line_breaks.h"

namespace tarnwick {
namespace {

struct BreakCase {
    const char* bytes;
    const char* text;
};

// GoogleTest finds this by argument lookup; without it a failing case would be printed as the raw
// bytes of two pointers.
void PrintTo(const BreakCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.bytes);
}

class NormaliseLineBreaksTest : public testing::TestWithParam<BreakCase> {};

TEST_P(NormaliseLineBreaksTest, GivesLfBreaks) {
    EXPECT_EQ(NormaliseLineBreaks(GetParam().bytes), QByteArray(GetParam().text));
}

// Only CR directly before LF counts as one break: "\r\n\r\r" gives three, and "\n\r" gives two.
INSTANTIATE_TEST_SUITE_P(Cases, NormaliseLineBreaksTest,
                         testing::Values(BreakCase{"", ""}, BreakCase{"a", "a"},
                                         BreakCase{"a\r\nb\r\n", "a\nb\n"},
                                         BreakCase{"a\rb\r", "a\nb\n"}, BreakCase{"a\nb", "a\nb"},
                                         BreakCase{"a\r\n\r\rb\n\nc", "a\n\n\nb\n\nc"},
                                         BreakCase{"\r\n", "\n"}, BreakCase{"\n\r", "\n\n"},
                                         // GB18030 "你好" then a break: trail bytes are never CR/LF
                                         BreakCase{"\xC4\xE3\xBA\xC3\r", "\xC4\xE3\xBA\xC3\n"}));

}  // namespace
}  // namespace tarnwick
