#include "conversion/script_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

PageDigest DigestOf(std::string_view page, std::size_t cut) {
    PageDigest digest;
    digest.Add(page.substr(0, cut));
    digest.Add(page.substr(cut));
    return digest;
}

// Two readings are told apart by their digests alone: the same page in any pieces is one
// digest, and a byte changed anywhere, or one more zero byte, is another.
TEST(PageDigest, IsThePagesWhateverItsPiecesAndNoOtherPages) {
    std::string page;
    for (int i = 0; i < 70; ++i) {
        page.push_back(static_cast<char>('a' + i % 26));
    }
    const PageDigest whole = DigestOf(page, page.size());
    for (std::size_t cut = 0; cut <= page.size(); ++cut) {
        EXPECT_TRUE(DigestOf(page, cut) == whole) << cut;
        PageDigest three;
        three.Add(page.substr(0, cut / 2));
        three.Add(page.substr(cut / 2, cut - cut / 2));
        three.Add(page.substr(cut));
        EXPECT_TRUE(three == whole) << cut;
    }
    for (std::size_t at = 0; at < page.size(); ++at) {
        std::string changed = page;
        changed[at] = static_cast<char>(changed[at] ^ 0x80);
        EXPECT_FALSE(DigestOf(changed, at) == whole) << at;
    }
    EXPECT_FALSE(DigestOf(page + '\0', 3) == whole);
    EXPECT_FALSE(DigestOf(std::string(8, '\0'), 0) == DigestOf(std::string(16, '\0'), 0));
}

TEST(HasNonAscii, FindsOneByteAboveAsciiAnywhere) {
    const std::string ascii(10000, 'x');
    EXPECT_FALSE(HasNonAscii(ascii));
    EXPECT_FALSE(HasNonAscii(""));
    for (const std::size_t at : {0uz, 7uz, 8uz, 4095uz, 4096uz, 8191uz, 8192uz, 9999uz}) {
        std::string text = ascii;
        text[at] = '\x80';
        EXPECT_TRUE(HasNonAscii(text)) << at;
        EXPECT_TRUE(HasNonAscii(std::string_view(text).substr(at))) << at;
    }
}

// Which other encodings a found one leaves open: those the bytes are also text in, and, for a
// language whose server decides an encoding the script leaves unnamed, every other one.
TEST(OtherReadings, AreThoseTheBytesAreAlsoTextIn) {
    const ScriptForm& perl = *FormNamed("perl");
    const ScriptForm& jsp = *FormNamed("jsp");
    const OtherReadings ascii = OtherReadingsOf("document.write(\"x\");", LineEncoding::Utf8, perl);
    EXPECT_TRUE(ascii.gb18030 && ascii.windows1252 && !ascii.utf8);
    EXPECT_FALSE(OtherReadingsOf("print \"\xe4\xb8\xad\";", LineEncoding::Utf8, perl).Any());
    const OtherReadings gb18030 =
        OtherReadingsOf("print \"\xd6\xd0\";", LineEncoding::Gb18030, perl);
    EXPECT_TRUE(gb18030.windows1252 && !gb18030.gb18030 && !gb18030.utf8);
    EXPECT_FALSE(gb18030.splitsDiffer);  // Perl reads bytes
    EXPECT_TRUE(OtherReadingsOf("document.write(\"\xd6\xd0\");", LineEncoding::Gb18030,
                                *FormNamed("javascript"))
                    .splitsDiffer);
    EXPECT_FALSE(OtherReadingsOf("print \"\xe9\";", LineEncoding::Windows1252, perl).Any());
    const OtherReadings server =
        OtherReadingsOf("<% out.write(\"\xe4\xb8\xad\"); %>", LineEncoding::Utf8, jsp);
    EXPECT_TRUE(server.gb18030 && server.windows1252);
    EXPECT_TRUE(ServerDecidesUnnamedEncoding(jsp) &&
                ServerDecidesUnnamedEncoding(*FormNamed("asp")));
    EXPECT_FALSE(ServerDecidesUnnamedEncoding(perl));
}

// The watch sees the characters escapes name through any writer, one watch at a time.
TEST(EscapeWatch, NotesACharacterAboveAscii) {
    const EscapeWatch watch(LineEncoding::Windows1252, nullptr);
    std::string out;
    EXPECT_TRUE(watch.Writer()('a', out));
    EXPECT_FALSE(watch.NamedAboveAscii());
    EXPECT_TRUE(watch.Writer()(0x201C, out));
    EXPECT_TRUE(watch.NamedAboveAscii());
    EXPECT_FALSE(watch.Writer()(0x4E2D, out));
    EXPECT_EQ(out, "a\x93");
}

}  // namespace
}  // namespace tarnwick
