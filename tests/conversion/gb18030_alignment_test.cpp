/*
 * Checks that GB18030 text can be divided at any byte without breaking a character. Random text is
 * read from its first byte to find the true character starts, and that slow reading is the
 * yardstick for Alignment, which is asked about positions inside the text, and for CharacterCut,
 * which is asked about every cut. MayLengthen has a table of its own, since the cut test relies on
 * it to say when a cut must fall back.
 */
#include "conversion/gb18030_alignment.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/characters.h"

namespace tarnwick {
namespace {

// Bytes that lead, trail, may be either, or end a character for sure, so that random text is
// full of ambiguous places and malformed sequences.
std::string RandomText(std::size_t size, unsigned seed) {
    // A lead byte is 0x81 to 0xFE. After it 0x30 to 0x39 can only go on to a four-byte character,
    // and 0x7F and 0xFF cannot follow at all.
    static constexpr unsigned char kBytes[] = {0x30, 0x35, 0x39, 0x40, 0x5C, 0x7E, 0x7F, 0x80,
                                               0x81, 0xA1, 0xA6, 0xFE, 0xFF, 'a',  '\n'};
    // The engine is used without a distribution because the standard fixes its numbers: a seed
    // named in a failure gives the same text everywhere.
    std::minstd_rand random(seed);
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(static_cast<char>(kBytes[random() % std::size(kBytes)]));
    }
    return text;
}

// Every character start, walked from the first byte: the reading the statement writer has.
std::vector<bool> Starts(const std::string& text) {
    // One slot more than there are bytes: the end of the text counts as a start, since a cut may
    // fall there.
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t at = 0; at <= text.size();
         at += at < text.size() ? CharacterLength(text, at, LineEncoding::Gb18030) : 1) {
        starts[at] = true;
    }
    return starts;
}

TEST(Gb18030Alignment, FindsTheCharacterHoldingAnyPosition) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string text = RandomText(3000, seed);
        const std::vector<bool> starts = Starts(text);
        const char* const begin = text.data();
        gb18030::Alignment alignment(begin, begin + text.size());
        std::minstd_rand random(seed);
        for (std::size_t at = 0; at < text.size(); at += 1 + random() % 9) {
            // The walk back ends at 0 at the latest, which Starts has marked.
            std::size_t holder = at;
            while (!starts[holder]) {
                --holder;
            }
            ASSERT_EQ(alignment.CharacterHolding(begin + at) - begin, holder)
                << "seed " << seed << ", position " << at;
        }
    }
}

TEST(Gb18030Alignment, CutsOnlyBetweenCharactersTheTextDecides) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const std::string text = RandomText(600, seed);
        const std::vector<bool> starts = Starts(text);
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            // Within the whole text: the last start at or before the cut.
            std::size_t last = cut;
            while (!starts[last]) {
                --last;
            }
            ASSERT_EQ(gb18030::CharacterCut(begin, begin + cut, end, true) - begin, last);
            // At the end of a piece: a character that more bytes may still lengthen is left.
            const char* const piece = gb18030::CharacterCut(begin, begin + cut, begin + cut, false);
            const auto kept = static_cast<std::size_t>(piece - begin);
            // A character has at most four bytes, so at most three are held back: a piece ending
            // in a whole character and then 81 30 81 is cut before the first 81.
            ASSERT_TRUE(kept <= cut && cut - kept <= 3 && starts[kept]) << "cut at " << cut;
            EXPECT_EQ(kept < cut, gb18030::MayLengthen(piece, begin + cut)) << "cut at " << cut;
        }
    }
}

TEST(Gb18030Alignment, KnowsWhichEndsMoreBytesMayLengthen) {
    struct Case {
        std::string_view bytes;
        bool mayLengthen;
    };
    for (const Case& c : std::initializer_list<Case>{{"\x81", true},
                                                     {"\x81\x30", true},
                                                     {"\x81\x30\x81", true},
                                                     {"\x81\x30\x81\x30", false},
                                                     {"\x81\x40", false},
                                                     {"\x81\x30\x30", false},
                                                     {"\x80", false},
                                                     {"a", false},
                                                     {"", false}}) {
        EXPECT_EQ(gb18030::MayLengthen(c.bytes.data(), c.bytes.data() + c.bytes.size()),
                  c.mayLengthen)
            << testing::PrintToString(std::string(c.bytes));
    }
}

}  // namespace
}  // namespace tarnwick
