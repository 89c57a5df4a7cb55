/*
 * Runs CheckUtf8 and CheckGb18030 at the levels scan::Levels() gives and holds their answers
 * against two slow reference checks that step through a text one character at a time. One test
 * feeds both sides the same random texts, made of whole, broken and shortened characters; the
 * other uses a small table of results worked out by hand. A TextCheck carries a verdict and a cut:
 * the offset where an unfinished last character starts, or the text's size when nothing is
 * unfinished. Only a valid text has a meaningful cut, so neither test compares it otherwise.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/codec.h"
#include "conversion/text_check.h"

namespace tarnwick {
namespace {

// Character by character, as the codec's lengths say.
TextCheck PlainUtf8Check(std::string_view bytes) {
    // Everything before `at` is whole, well-formed characters, so a cut reported from here is a
    // character's first byte.
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = WellFormedUtf8Length(bytes, at);
        // A length of 0 covers both a malformed character and one that merely runs out of bytes;
        // the code below tells them apart.
        if (length == 0) {
            const std::size_t announced =
                Utf8AnnouncedLength(static_cast<unsigned char>(bytes[at]));
            // Cut off where what is there so far may yet be whole.
            if (at + announced > bytes.size()) {
                // A lead byte may narrow what can follow it: E0 needs A0 or above and F0 needs 90
                // or above, while ED stops at 9F and F4 at 8F. One of these three fillers
                // therefore completes any tail that can still become a character. With 80 alone, a
                // lone E0 at the end would count as malformed.
                for (const char more : {'\x80', '\x90', '\xA0'}) {
                    std::string padded(bytes.substr(at));
                    // Four bytes are more than a character can lack. The surplus does no harm,
                    // since only the length of the first character is compared.
                    padded.append(4, more);
                    if (WellFormedUtf8Length(padded) == announced) {
                        return {true, at};
                    }
                }
            }
            return {false, at};
        }
        at += length;
    }
    return {true, bytes.size()};
}

TextCheck PlainGb18030Check(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        const int length = Gb18030Length(rest);
        // Tested before the length is used, because the cut-off and invalid results are markers
        // and must not reach the cast that advances `at`.
        if (length == kGb18030CutOff) {
            return {true, at};
        }
        // Four bytes of the right shape may still stand for no character, as 84 31 A5 30 does;
        // that counts as malformed too.
        if (length == kGb18030Invalid || (length == 4 && !Gb18030FourBytesMapped(rest))) {
            return {false, at};
        }
        at += static_cast<std::size_t>(length);
    }
    return {true, bytes.size()};
}

// Texts of markup with characters of every shape and every malformation near the places where
// the checks change course: vector edges, a run's end, the text's end.
std::string RandomText(std::mt19937& random) {
    // Both checks get the same bytes, so a piece made for one encoding also tries the other: E4 B8
    // 8B is one UTF-8 character, but to GB18030 it is the pair E4 B8 and then a lead byte 8B that
    // takes its next byte from the following piece.
    static const std::string_view kPieces[] = {"<p class=\"x\">",
                                               "a",
                                               "0",
                                               "\n",  // ASCII
                                               "\xE4\xB8\x8B",
                                               "\xC3\xA9",
                                               "\xF0\x9F\x98\x80",
                                               "\xEF\xBB\xBF",  // UTF-8
                                               "\xC0\xAF",
                                               "\xE0\x80\x80",
                                               "\xED\xA0\x80",
                                               "\xF4\x90\x80\x80",
                                               "\xF5",
                                               "\x80",
                                               "\xBF",
                                               "\xE4\xB8",
                                               "\xF0\x9F",  // malformed UTF-8
                                               "\xCF\xC2",
                                               "\x81\x40",
                                               "\xFE\xFE",
                                               "\x81\x30\x81\x30",
                                               "\x84\x31\xA5\x30",  // GB18030
                                               "\x90\x30\x81\x30",
                                               "\xE3\x32\x9A\x36",
                                               "\x81\x30",
                                               "\xFF",
                                               "\x81\x7F"};
    std::string text;
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view piece = kPieces[random() % std::size(kPieces)];
        // About one piece in eight is shortened, possibly to nothing, so unfinished characters
        // turn up in the middle of a text as well as at its end.
        text.append(
            piece.substr(0, random() % 8 == 0 ? random() % (piece.size() + 1) : piece.size()));
        if (random() % 4 == 0) {
            text.append(random() % 40, 'x');  // ASCII runs across vector widths
        }
    }
    return text;
}

// Two malformed results are equal whatever their cuts, so the fast checks need not report the
// offset at which the plain ones stopped.
bool operator==(const TextCheck& a, const TextCheck& b) {
    return a.valid == b.valid && (!a.valid || a.cut == b.cut);
}

// Every level answers as a plain character-by-character check does, where the text is valid,
// malformed or cut off, and at any alignment.
TEST(TextCheck, EveryLevelAgreesWithThePlainCheck) {
    // The fixed seed yields the same texts on every run, so a failure can be repeated.
    std::mt19937 random(29);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(random);
        // Dropping the first byte of about a third of the texts shifts the start in memory and can
        // begin the view inside a character.
        const std::string_view view =
            std::string_view(text).substr(!text.empty() && random() % 3 == 0 ? 1 : 0);
        const TextCheck utf8 = PlainUtf8Check(view);
        const TextCheck gb18030 = PlainGb18030Check(view);
        for (const scan::Level level : scan::Levels()) {
            const TextCheck fastUtf8 = CheckUtf8(view, level);
            const TextCheck fastGb18030 = CheckGb18030(view, level);
            ASSERT_TRUE(fastUtf8 == utf8)
                << scan::LevelName(level) << " " << testing::PrintToString(std::string(view));
            ASSERT_TRUE(fastGb18030 == gb18030)
                << scan::LevelName(level) << " " << testing::PrintToString(std::string(view));
        }
    }
}

TEST(TextCheck, TellsACutCharacterFromAMalformedOne) {
    struct Case {
        std::string_view bytes;
        bool utf8Valid;
        std::size_t utf8Cut;
        bool gb18030Valid;
        std::size_t gb18030Cut;
    };
    // In rows marked invalid the cut is a filler 0 that the loop below does not read.
    const Case cases[] = {
        {"", true, 0, true, 0},
        {"plain ascii text that is longer than one vector of the widest level", true, 67, true, 67},
        {"ab\xE4\xB8", true, 2, true, 4},            // 下 cut after two bytes; GB18030 E4 B8
        {"ab\xE4\xB8\x8B", true, 5, true, 4},        // whole; GB18030 cut at 8B
        {"ab\xE0\x80", false, 0, true, 4},           // overlong already; GB18030 takes E0 80
        {"ab\xED\xA0\x80", false, 0, false, 0},      // a surrogate; GB18030 ED A0, then a lone 80
        {"ab\x81\x30\x81", false, 0, true, 2},       // a four-byte GB18030 character cut off
        {"ab\x84\x31\xA5\x30", false, 0, false, 0},  // past the mapped range
    };
    for (const Case& c : cases) {
        for (const scan::Level level : scan::Levels()) {
            const TextCheck utf8 = CheckUtf8(c.bytes, level);
            const TextCheck gb18030 = CheckGb18030(c.bytes, level);
            EXPECT_EQ(utf8.valid, c.utf8Valid) << testing::PrintToString(std::string(c.bytes));
            if (c.utf8Valid) {
                EXPECT_EQ(utf8.cut, c.utf8Cut) << testing::PrintToString(std::string(c.bytes));
            }
            EXPECT_EQ(gb18030.valid, c.gb18030Valid)
                << testing::PrintToString(std::string(c.bytes));
            if (c.gb18030Valid) {
                EXPECT_EQ(gb18030.cut, c.gb18030Cut)
                    << testing::PrintToString(std::string(c.bytes));
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick
