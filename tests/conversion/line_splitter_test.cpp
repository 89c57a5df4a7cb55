/*
 * Checks that text is split into the same lines whether it comes whole, in chunks or as parts of
 * lines. Three helpers collect the lines through ForEachLine, through Feed and Finish, and through
 * FeedParts and FinishParts, and a shared table says what each must give. The finishing call has
 * to come after the last piece, because a line without a break, or a CR that an LF might still
 * follow, is only settled there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/line_splitter.h"

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

Lines Split(std::string_view text) {
    Lines lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// Feeds the text in pieces of the given size, so breaks fall across chunk edges.
Lines SplitInPieces(std::string_view text, std::size_t piece) {
    Lines lines;
    LineSplitter splitter;
    auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
    // The last piece may be shorter, as substr stops at the end of the text. An empty text feeds
    // nothing and goes straight to Finish.
    for (std::size_t at = 0; at < text.size(); at += piece) {
        splitter.Feed(text.substr(at, piece), onLine);
    }
    splitter.Finish(onLine);
    return lines;
}

// The same through the parts interface: the parts of a line, joined, give the line; each
// line's terminator is kept too, when asked for.
Lines SplitPartsInPieces(std::string_view text, std::size_t piece,
                         std::vector<Terminator>* terminators = nullptr) {
    Lines lines;
    std::string line;
    LineSplitter splitter;
    auto onPart = [&](std::string_view part) {
        EXPECT_FALSE(part.empty());
        line.append(part);
    };
    auto onLineEnd = [&](Terminator terminator) {
        // The parts gathered so far are the whole line, so the buffer is emptied for the next one.
        lines.push_back(line);
        line.clear();
        if (terminators != nullptr) {
            terminators->push_back(terminator);
        }
    };
    for (std::size_t at = 0; at < text.size(); at += piece) {
        splitter.FeedParts(text.substr(at, piece), onPart, onLineEnd);
    }
    splitter.FinishParts(onLineEnd);
    // Parts still here would belong to a line whose end was not reported.
    EXPECT_EQ(line, "");
    return lines;
}

struct Case {
    std::string text;
    Lines lines;
};

// A break ends a line and does not open another, so "a\n" is one line. CR and LF pair only in that
// order: "\r\r\n\n" is CR, CRLF, LF, three empty lines, while "\n\r" is two.
const Case kCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a\r\nb", {"a", "b"}},
    {"a\rb", {"a", "b"}},
    {"a\nb", {"a", "b"}},
    {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
    {"a\r\n", {"a"}},
    {"a\r", {"a"}},
    {"a\n", {"a"}},
    {"a\r\n\r\n", {"a", ""}},
    {"\n", {""}},
    {"\r\n", {""}},
    {"\n\r", {"", ""}},
    {"\r\r\n\n", {"", "", ""}},
    {"a\n\nb", {"a", "", "b"}},
    {" x \t\r\n", {" x \t"}},
};

TEST(LineSplitter, SplitsOnEveryBreakKind) {
    for (const Case& c : kCases) {
        EXPECT_EQ(Split(c.text), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(LineSplitter, GivesTheSameLinesWhateverTheChunkSize) {
    for (const Case& c : kCases) {
        // Pieces of one byte part every CR from its LF, which must still count as one break.
        for (std::size_t piece = 1; piece <= 4; ++piece) {
            EXPECT_EQ(SplitInPieces(c.text, piece), c.lines)
                << testing::PrintToString(c.text) << " in pieces of " << piece;
            EXPECT_EQ(SplitPartsInPieces(c.text, piece), c.lines)
                << testing::PrintToString(c.text) << " in parts of " << piece;
        }
    }
}

TEST(LineSplitter, LongCrOnlyTextSplitsEveryLine) {
    const std::string text(200000, '\r');
    EXPECT_EQ(Split(text).size(), 200000u);
}

// Each line's own ending comes with it, whatever the pieces, a CR at a piece's end included.
TEST(LineSplitter, ReportsHowEachLineEnded) {
    using enum Terminator;
    const std::string_view text = "a\r\nb\rc\n\r\r\n\rd";
    const Lines lines{"a", "b", "c", "", "", "", "d"};
    const std::vector<Terminator> expected{CrLf, Cr, Lf, Cr, CrLf, Cr, None};
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        std::vector<Terminator> terminators;
        EXPECT_EQ(SplitPartsInPieces(text, piece, &terminators), lines) << piece;
        EXPECT_EQ(terminators, expected) << piece;
    }
    // With the text ending in CR no LF can follow, so the line is reported as ended by Cr and no
    // empty line comes after it.
    std::vector<Terminator> last;
    SplitPartsInPieces("x\r", 2, &last);
    EXPECT_EQ(last, std::vector<Terminator>{Cr});
}

}  // namespace
}  // namespace tarnwick
